import QtQuick 2.0 as QQ2
import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Input 2.0
import Qt3D.Extras 2.0

// One joint sphere, shown while its joint is set and valid.
Entity {
    id: root
    property var joint
    property color color: "#999999"
    property alias radius: sphere.radius
    // Entities have no visibility of their own; the components are dropped while this is false.
    property bool visible: true

    enabled: joint !== undefined && joint !== null && joint.valid
    components: visible ? [sphere, material, transform] : []

    SphereMesh { id: sphere; radius: 25 }
    PhongMaterial { id: material; diffuse: root.color }
    Transform {
        id: transform
        translation: (root.joint !== undefined && root.joint !== null) ? root.joint.position : Qt.vector3d(0, 0, 0)
    }
}
