import QtQuick 2.0 as QQ2
import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Input 2.0
import Qt3D.Extras 2.9
import Zembrix 1.0 as Zembrix

// One skeleton. Joint, Bone and Head are the files of this directory (the module's own "Joint"
// type is reached as Zembrix.Joint only).
Entity {
    id: pose
    property int poseType
    property var nose
    property var neck
    property var shoulder_r
    property var elbow_r
    property var wrist_r
    property var shoulder_l
    property var elbow_l
    property var wrist_l
    property var hip_mid
    property var hip_r
    property var knee_r
    property var ankle_r
    property var hip_l
    property var knee_l
    property var ankle_l
    property var eye_r
    property var eye_l
    property var ear_r
    property var ear_l
    property var bigtoe_l
    property var smalltoe_l
    property var heel_l
    property var bigtoe_r
    property var smalltoe_r
    property var heel_r

    readonly property bool isCoco: poseType === Zembrix.PoseModel.PoseType_COCO
    readonly property bool isBody25: poseType === Zembrix.PoseModel.PoseType_Body25

    function usable(joint) { return joint !== undefined && joint !== null && joint.valid }

    Joint { joint: pose.neck }
    Joint { joint: pose.shoulder_r }
    Joint { joint: pose.elbow_r }
    Joint { joint: pose.wrist_r }
    Joint { joint: pose.shoulder_l }
    Joint { joint: pose.elbow_l }
    Joint { joint: pose.wrist_l }
    Joint { joint: pose.hip_mid }
    Joint { joint: pose.hip_r }
    Joint { joint: pose.knee_r }
    Joint { joint: pose.ankle_r }
    Joint { joint: pose.hip_l }
    Joint { joint: pose.knee_l }
    Joint { joint: pose.ankle_l }

    Bone { joint0: pose.neck; joint1: pose.hip_mid; color: "#ff0055" }
    Bone { joint0: pose.neck; joint1: pose.shoulder_r; color: "#ff0000" }
    Bone { joint0: pose.neck; joint1: pose.shoulder_l; color: "#ff5500" }
    Bone { joint0: pose.shoulder_r; joint1: pose.elbow_r; color: "#ffaa00" }
    Bone { joint0: pose.elbow_r; joint1: pose.wrist_r; color: "#ffff00" }
    Bone { joint0: pose.shoulder_l; joint1: pose.elbow_l; color: "#aaff00" }
    Bone { joint0: pose.elbow_l; joint1: pose.wrist_l; color: "#55ff00" }
    Bone { joint0: pose.hip_mid; joint1: pose.hip_r; color: "#00ff00"; enabled: pose.isBody25 }
    Bone { joint0: pose.neck; joint1: pose.hip_r; color: "#00ff00"; enabled: pose.isCoco }
    Bone { joint0: pose.hip_r; joint1: pose.knee_r; color: "#ff0000" }
    Bone { joint0: pose.knee_r; joint1: pose.ankle_r; color: "#00ff55" }
    Bone { joint0: pose.hip_mid; joint1: pose.hip_l; color: "#00ffaa"; enabled: pose.isBody25 }
    Bone { joint0: pose.neck; joint1: pose.hip_l; color: "#00ffaa"; enabled: pose.isCoco }
    Bone { joint0: pose.hip_l; joint1: pose.knee_l; color: "#00ffff" }
    Bone { joint0: pose.knee_l; joint1: pose.ankle_l; color: "#00aaff" }

    // The head sits 140 mm beyond the neck, away from the hip centre.
    QQ2.QtObject {
        id: head
        property bool valid: pose.isCoco ? (pose.usable(pose.neck) && pose.usable(pose.hip_l) && pose.usable(pose.hip_r))
                                         : (pose.usable(pose.neck) && pose.usable(pose.hip_mid))
        property vector3d position: {
            if (!valid)
                return Qt.vector3d(0, 0, 0)
            var hips = pose.isCoco ? pose.hip_r.position.plus(pose.hip_l.position).times(0.5) : pose.hip_mid.position
            return pose.neck.position.plus(pose.neck.position.minus(hips).normalized().times(140))
        }
    }

    Head { enabled: head.valid; position: head.position; color: "red" }
    Bone { joint0: pose.neck; joint1: head; color: "blue" }
}
