import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Input 2.0
import Qt3D.Logic 2.0
import QtQml 2.2

// Mouse and keyboard control of a camera. Left button: move across the view (with the right
// button too: move along it); right button: orbit about the view centre; middle button: move
// along the view and roll. Keys: arrows move across the view, with Shift along it and roll, with
// Alt orbit.
Entity {
    id: root
    property Camera camera
    property real linearSpeed: 10.0
    property real lookSpeed: 180.0
    property real rollSpeed: 2
    readonly property bool active: leftMouseButtonAction.active || rightMouseButtonAction.active
                                   || middleMouseButtonAction.active

    KeyboardDevice { id: keyboardSourceDevice }
    MouseDevice { id: mouseSourceDevice; sensitivity: 0.1 }

    components: [
        LogicalDevice {
            actions: [
                Action {
                    id: leftMouseButtonAction
                    ActionInput { sourceDevice: mouseSourceDevice; buttons: [MouseEvent.LeftButton] }
                },
                Action {
                    id: rightMouseButtonAction
                    ActionInput { sourceDevice: mouseSourceDevice; buttons: [MouseEvent.RightButton] }
                },
                Action {
                    id: middleMouseButtonAction
                    ActionInput { sourceDevice: mouseSourceDevice; buttons: [MouseEvent.MiddleButton] }
                },
                Action {
                    id: shiftAction
                    ActionInput { sourceDevice: keyboardSourceDevice; buttons: [Qt.Key_Shift] }
                },
                Action {
                    id: altAction
                    ActionInput { sourceDevice: keyboardSourceDevice; buttons: [Qt.Key_Alt] }
                }
            ]
            axes: [
                Axis {
                    id: mouseXAxis
                    AnalogAxisInput { sourceDevice: mouseSourceDevice; axis: MouseDevice.X }
                },
                Axis {
                    id: mouseYAxis
                    AnalogAxisInput { sourceDevice: mouseSourceDevice; axis: MouseDevice.Y }
                },
                Axis {
                    id: keyboardXAxis
                    ButtonAxisInput { sourceDevice: keyboardSourceDevice; buttons: [Qt.Key_Left]; scale: -1.0 }
                    ButtonAxisInput { sourceDevice: keyboardSourceDevice; buttons: [Qt.Key_Right]; scale: 1.0 }
                },
                // Up and down: along y without Shift, along z with it.
                Axis {
                    id: keyboardUpDownAxis
                    ButtonAxisInput { sourceDevice: keyboardSourceDevice; buttons: [Qt.Key_Up]; scale: 1.0 }
                    ButtonAxisInput { sourceDevice: keyboardSourceDevice; buttons: [Qt.Key_Down]; scale: -1.0 }
                }
            ]
        },
        FrameAction {
            function clamp(a, b) { return Math.max(-1, Math.min(1, a + b)) }

            onTriggered: {
                if (!root.camera)
                    return
                var L = leftMouseButtonAction.active
                var R = rightMouseButtonAction.active
                var M = middleMouseButtonAction.active
                var shift = shiftAction.active
                var keyX = keyboardXAxis.value
                var keyY = shift ? 0 : keyboardUpDownAxis.value
                var keyZ = shift ? keyboardUpDownAxis.value : 0
                var tx = clamp(L ? mouseXAxis.value : 0, keyX) * root.linearSpeed
                var ty = clamp(L ? mouseYAxis.value : 0, keyY) * root.linearSpeed
                var tz = clamp((M || (L && R)) ? mouseYAxis.value : 0, keyZ) * root.linearSpeed
                var ox = clamp(R ? mouseXAxis.value : 0, keyX) * root.lookSpeed
                var oy = clamp(R ? mouseYAxis.value : 0, keyY) * root.lookSpeed
                var roll = clamp(M ? Math.max(-1, Math.min(1, mouseXAxis.value)) : 0, keyX) * root.rollSpeed
                var up = Qt.vector3d(0, -1, 0)

                if (M) {
                    root.camera.translate(Qt.vector3d(0, 0, tz * dt), Camera.DontTranslateViewCenter)
                    root.camera.rollAboutViewCenter(roll * root.rollSpeed)
                } else if (L) {
                    if (R)
                        root.camera.translate(Qt.vector3d(0, 0, tz * dt))
                    else
                        root.camera.translate(Qt.vector3d(tx * dt, ty * dt, 0))
                    return
                } else if (R) {
                    root.camera.panAboutViewCenter(ox * dt, up)
                    root.camera.tiltAboutViewCenter(oy * dt)
                }

                if (altAction.active) {
                    root.camera.panAboutViewCenter(ox * dt, up)
                    root.camera.tiltAboutViewCenter(oy * dt)
                } else if (shift) {
                    root.camera.translate(Qt.vector3d(0, 0, tz * dt))
                    root.camera.rollAboutViewCenter(roll * root.rollSpeed)
                } else {
                    root.camera.translate(Qt.vector3d(tx * dt, ty * dt, 0))
                }
            }
        }
    ]
}
