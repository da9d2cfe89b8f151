import QtQuick 2.0 as QQ2
import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Input 2.0
import Qt3D.Extras 2.0

// A cylinder from joint0 to joint1, shown while the bone is enabled and both joints are valid.
Entity {
    id: bone
    property var joint0
    property var joint1
    property color color: "#000000"
    property alias radius: mesh.radius

    Entity {
        id: body
        enabled: bone.enabled && bone.joint0 !== undefined && bone.joint0 !== null && bone.joint1 !== undefined
                 && bone.joint1 !== null && bone.joint0.valid && bone.joint1.valid
        readonly property vector3d d: enabled ? bone.joint1.position.minus(bone.joint0.position) : Qt.vector3d(0, 0, 0)
        readonly property real len: d.length()
        components: [mesh, material, transform]

        CylinderMesh { id: mesh; radius: 20; length: body.enabled ? body.len : 0 }
        PhongMaterial { id: material; diffuse: bone.color }
        Transform {
            id: transform
            // Turns the cylinder's y axis onto d. When d runs along the y axis the cross product
            // vanishes and any axis across y serves; a zero d needs no turn.
            rotation: {
                if (!body.enabled)
                    return Qt.quaternion(0, 0, 0, 0)
                if (body.len === 0)
                    return Qt.quaternion(1, 0, 0, 0)
                var y = Qt.vector3d(0, 1, 0)
                var axis = y.crossProduct(body.d)
                if (axis.length() < 1e-6 * body.len)
                    axis = Qt.vector3d(1, 0, 0)
                var c = Math.max(-1, Math.min(1, y.dotProduct(body.d) / body.len))
                return fromAxisAndAngle(axis, Math.acos(c) * 180 / Math.PI)
            }
            translation: body.enabled ? bone.joint0.position.plus(body.d.times(0.5)) : Qt.vector3d(0, 0, 0)
        }
    }
}
