import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Extras 2.0

// An arrow from 0 to `length` along its y axis: a shaft and a cone for the tip.
Entity {
    id: root
    property real thickness: 50
    property real length: 500
    property color color: Qt.rgba(1, 0, 0, 1)
    readonly property real tipLength: thickness * 1.5
    readonly property real shaftLength: length - tipLength

    PhongMaterial { id: material; diffuse: root.color }

    Entity {
        ConeMesh { id: shaft; topRadius: root.thickness * 0.5; bottomRadius: root.thickness * 0.5; length: root.shaftLength }
        Transform { id: shaftTransform; translation: Qt.vector3d(0, 0.5 * root.shaftLength, 0) }
        components: [shaft, material, shaftTransform]
    }
    Entity {
        ConeMesh { id: tip; topRadius: 0; bottomRadius: root.thickness * 0.8; length: root.tipLength }
        Transform { id: tipTransform; translation: Qt.vector3d(0, root.shaftLength + 0.5 * root.tipLength, 0) }
        components: [tip, material, tipTransform]
    }
}
