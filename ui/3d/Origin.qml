import Qt3D.Core 2.0
import Qt3D.Render 2.0
import Qt3D.Extras 2.0

// The axes: x red, y green, z blue.
Entity {
    Arrow { color: "red"; components: [ Transform { rotation: fromAxisAndAngle(Qt.vector3d(0, 0, 1), -90) } ] }
    Arrow { color: "green" }
    Arrow { color: "blue"; components: [ Transform { rotation: fromAxisAndAngle(Qt.vector3d(1, 0, 0), 90) } ] }
}
