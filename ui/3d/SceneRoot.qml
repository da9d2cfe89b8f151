import QtQuick 2.0 as QQ2
import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Input 2.0
import Qt3D.Extras 2.9
import Zembrix 1.0
import "../"

// Inside the scene entity everything is in millimetres; the scene entity scales by 0.001, so the
// camera and the view-centre marker are in metres.
Entity {
    id: sceneRoot
    property bool showPointcloud: true
    property bool showSkeletons: true

    Camera {
        id: camera
        projectionType: CameraLens.PerspectiveProjection
        fieldOfView: 45
        aspectRatio: 16 / 9
        nearPlane: 0.1
        farPlane: 1000.0
        position: Qt.vector3d(-2.0, 4.0, 1.0)
        upVector: Qt.vector3d(0.0, 1.0, 0.0)
        viewCenter: Qt.vector3d(0.0, 1.0, 1.5)
    }

    Entity {
        id: sun
        components: [
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(-1, -1, -1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(-1, -1, 1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(1, -1, 1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(1, -1, -1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(-1, 1, -1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(-1, 1, 1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(1, 1, 1) },
            DirectionalLight { color: Qt.rgba(1, 1, 1, 1.0); worldDirection: Qt.vector3d(1, 1, -1) }
        ]
    }

    Entity {
        id: viewCenterMarker
        enabled: cameraController.active
        components: [
            Transform { translation: camera.viewCenter },
            SphereMesh { radius: 0.05 },
            PhongMaterial { diffuse: "lightgray"; shininess: 100 }
        ]
    }

    CameraController {
        id: cameraController
        camera: camera
        lookSpeed: 1000
        linearSpeed: 100
    }

    components: [
        RenderSettings {
            activeFrameGraph: ForwardRenderer {
                clearColor: Qt.rgba(0.2, 0.2, 0.2, 1)
                camera: camera
            }
        },
        InputSettings { }
    ]

    Entity {
        id: scene
        components: [ Transform { id: sceneTransform; rotationX: -90; scale: 0.001 } ]

        Origin { }

        Plane { }

        PointCloud {
            id: pointCloud
            enabled: sceneRoot.showPointcloud
            // The context properties are set only after the scene is made (null until then).
            pointCloud: typeof pointCloudModel !== "undefined" ? pointCloudModel : null
        }

        Entity {
            id: skeletons
            enabled: sceneRoot.showSkeletons
            NodeInstantiator {
                model: typeof poseModel !== "undefined" ? poseModel : null
                delegate: Pose {
                    poseType: model.poseType
                    nose: model.nose
                    neck: model.neck
                    shoulder_r: model.shoulder_r
                    elbow_r: model.elbow_r
                    wrist_r: model.wrist_r
                    shoulder_l: model.shoulder_l
                    elbow_l: model.elbow_l
                    wrist_l: model.wrist_l
                    hip_mid: model.hip_mid
                    hip_r: model.hip_r
                    knee_r: model.knee_r
                    ankle_r: model.ankle_r
                    hip_l: model.hip_l
                    knee_l: model.knee_l
                    ankle_l: model.ankle_l
                    eye_r: model.eye_r
                    eye_l: model.eye_l
                    ear_r: model.ear_r
                    ear_l: model.ear_l
                    bigtoe_l: model.bigtoe_l
                    smalltoe_l: model.smalltoe_l
                    heel_l: model.heel_l
                    bigtoe_r: model.bigtoe_r
                    smalltoe_r: model.smalltoe_r
                    heel_r: model.heel_r
                }
            }
        }
    }
}
