import QtQuick 2.2
import QtQuick.Scene3D 2.0
import "../3d"

Scene3D {
    id: scene3d
    width: 640
    height: 480
    aspects: ["input", "logic"]
    cameraAspectRatioMode: Scene3D.AutomaticAspectRatio
    focus: true

    Keys.onPressed: {
        if (event.key === Qt.Key_C)
            sceneRoot.showPointcloud = !sceneRoot.showPointcloud
        else if (event.key === Qt.Key_S)
            sceneRoot.showSkeletons = !sceneRoot.showSkeletons
    }

    SceneRoot {
        id: sceneRoot
        showPointcloud: true
        showSkeletons: true
    }
}
