#pragma once

// Epipolar-equidistant projection (type 0, "c_epipolar_equidistant").
//
// Frame: camera frame, optical axis +Z, image u along +X, v along +Y.
// Units: image coordinates are two angles in radians. u is the angle between the ray and the Y-Z
// plane; v is the angle of the ray around the X axis, from +Z towards +Y, so all rays of one plane
// through the X axis share the same v (the rows of a rectified stereo pair whose baseline is X).
// Reach: every direction; project takes points of any length, reproject returns unit rays (the
// angular reproject returns the computed length, 1 up to rounding). Nothing throws; a NaN input
// gives NaN components.

#include "calib/export.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <string>

namespace zb {
namespace calib {

class EpipolarEquidistantProjection {
public:
    static ProjectionModelType type() { return ProjectionModelType::EpipolarEquidistant; }
    static std::string typeStr() { return "c_epipolar_equidistant"; }
};

inline bool operator==(const EpipolarEquidistantProjection&, const EpipolarEquidistantProjection&)
{
    return true;
}
inline bool operator!=(const EpipolarEquidistantProjection&, const EpipolarEquidistantProjection&)
{
    return false;
}

ZB_CALIB_API zb::types::Point2d<float> project(const EpipolarEquidistantProjection& model,
                                               const zb::types::Point3d<float>& p);
ZB_CALIB_API zb::types::Point2d<double> project(const EpipolarEquidistantProjection& model,
                                                const zb::types::Point3d<double>& p);
ZB_CALIB_API zb::types::Polar<float> project(const EpipolarEquidistantProjection& model,
                                             const zb::types::Spherical<float>& s);
ZB_CALIB_API zb::types::Polar<double> project(const EpipolarEquidistantProjection& model,
                                              const zb::types::Spherical<double>& s);
ZB_CALIB_API zb::types::Point3d<float> reproject(const EpipolarEquidistantProjection& model,
                                                 const zb::types::Point2d<float>& p);
ZB_CALIB_API zb::types::Point3d<double> reproject(const EpipolarEquidistantProjection& model,
                                                  const zb::types::Point2d<double>& p);
ZB_CALIB_API zb::types::Spherical<float> reproject(const EpipolarEquidistantProjection& model,
                                                   const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reproject(const EpipolarEquidistantProjection& model,
                                                    const zb::types::Polar<double>& p);

}  // namespace calib
}  // namespace zb
