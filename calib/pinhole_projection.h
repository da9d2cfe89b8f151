#pragma once

// Perspective (pinhole) projection (type 4, "c_perspective"): (u, v) = (X/Z, Y/Z).
// The class is PerspectiveProjection; the file takes the model's other name, pinhole.
//
// Frame: camera frame, optical axis +Z, image u along +X, v along +Y.
// Units: normalised image coordinates (the tangent of the angle from the axis along u and v).
// Reach: the half-space in front of the camera. A point behind the camera (Z < 0) is mapped
// through the centre onto the mirrored position; a point with Z = 0 (either sign) keeps its X and
// Y as image coordinates, so the rim of the reach never divides by zero. reproject always returns
// a unit ray with Z > 0. A NaN Z gives a NaN image point. Nothing throws.

#include "calib/export.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <string>

namespace zb {
namespace calib {

class PerspectiveProjection {
public:
    static ProjectionModelType type() { return ProjectionModelType::Perspective; }
    static std::string typeStr() { return "c_perspective"; }
};

inline bool operator==(const PerspectiveProjection&, const PerspectiveProjection&)
{
    return true;
}
inline bool operator!=(const PerspectiveProjection&, const PerspectiveProjection&)
{
    return false;
}

ZB_CALIB_API zb::types::Point2d<float> project(const PerspectiveProjection& model, const zb::types::Point3d<float>& p);
ZB_CALIB_API zb::types::Point2d<double> project(const PerspectiveProjection& model,
                                                const zb::types::Point3d<double>& p);
ZB_CALIB_API zb::types::Polar<float> project(const PerspectiveProjection& model, const zb::types::Spherical<float>& s);
ZB_CALIB_API zb::types::Polar<double> project(const PerspectiveProjection& model,
                                              const zb::types::Spherical<double>& s);
ZB_CALIB_API zb::types::Point3d<float> reproject(const PerspectiveProjection& model,
                                                 const zb::types::Point2d<float>& p);
ZB_CALIB_API zb::types::Point3d<double> reproject(const PerspectiveProjection& model,
                                                  const zb::types::Point2d<double>& p);
ZB_CALIB_API zb::types::Spherical<float> reproject(const PerspectiveProjection& model,
                                                   const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reproject(const PerspectiveProjection& model,
                                                    const zb::types::Polar<double>& p);

}  // namespace calib
}  // namespace zb
