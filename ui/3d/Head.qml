import QtQuick 2.0 as QQ2
import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Input 2.0
import Qt3D.Extras 2.0

Entity {
    id: root
    property bool visible: true
    property color color: "#000000"
    property alias radius: sphere.radius
    property alias position: transform.translation

    components: visible ? [sphere, material, transform] : []

    SphereMesh { id: sphere; radius: 80 }
    PhongMaterial { id: material; diffuse: root.color }
    Transform { id: transform }
}
