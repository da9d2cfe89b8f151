#pragma once

// Equirectangular projection (type 5, "c_equirectangular").
//
// Frame: camera frame, optical axis +Z, image u along +X, v along +Y.
// Units: u is the angle in radians of the ray around the Y axis, from +Z towards +X; v is the
// tangent of the ray's elevation above the X-Z plane (so rows are straight in a cylinder
// unrolled around Y).
// Reach: every direction off the Y axis. On the Y axis there is no special case: v is the tangent
// of the rounded pi/2, a huge finite number (about 1.6e16 in double, and about -2.3e7 in float
// because the float pi/2 lies above pi/2). Nothing throws; a NaN input gives NaN components.
//
// The float overloads use pi rounded to float and halved.

#include "calib/export.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <string>

namespace zb {
namespace calib {

class EquirectangularProjection {
public:
    static ProjectionModelType type() { return ProjectionModelType::Equirectangular; }
    static std::string typeStr() { return "c_equirectangular"; }
};

inline bool operator==(const EquirectangularProjection&, const EquirectangularProjection&)
{
    return true;
}
inline bool operator!=(const EquirectangularProjection&, const EquirectangularProjection&)
{
    return false;
}

ZB_CALIB_API zb::types::Point2d<float> project(const EquirectangularProjection& model,
                                               const zb::types::Point3d<float>& p);
ZB_CALIB_API zb::types::Point2d<double> project(const EquirectangularProjection& model,
                                                const zb::types::Point3d<double>& p);
ZB_CALIB_API zb::types::Polar<float> project(const EquirectangularProjection& model,
                                             const zb::types::Spherical<float>& s);
ZB_CALIB_API zb::types::Polar<double> project(const EquirectangularProjection& model,
                                              const zb::types::Spherical<double>& s);
ZB_CALIB_API zb::types::Point3d<float> reproject(const EquirectangularProjection& model,
                                                 const zb::types::Point2d<float>& p);
ZB_CALIB_API zb::types::Point3d<double> reproject(const EquirectangularProjection& model,
                                                  const zb::types::Point2d<double>& p);
ZB_CALIB_API zb::types::Spherical<float> reproject(const EquirectangularProjection& model,
                                                   const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reproject(const EquirectangularProjection& model,
                                                    const zb::types::Polar<double>& p);

}  // namespace calib
}  // namespace zb
