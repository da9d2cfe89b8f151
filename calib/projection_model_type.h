#pragma once

namespace zb {
namespace calib {

// Type codes of the projection models. They are the alternative indices of ProjectionModel's
// variant and the codes that calibration files store, so their values never change.
enum class ProjectionModelType : int {
    EpipolarEquidistant = 0,
    Equiangular = 1,
    GenericAsymmetric = 2,
    GenericRadialSymmetric = 3,
    Perspective = 4,
    Equirectangular = 5,
};

}  // namespace calib
}  // namespace zb
