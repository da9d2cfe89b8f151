#pragma once

// Equiangular projection (type 1, "c_equiangular_r_sym"): image radius rho = k·theta.
//
// Frame: camera frame, optical axis +Z, image u along +X, v along +Y; the image angle is the
// azimuth phi of the direction (from +X towards +Y), theta the angle from +Z, in radians.
// Units: normalised image coordinates, radius in the units of k·radian.
// Reach: every direction. The angular project ignores the input length and the angular reproject
// always returns r = 1. A radius with rho/k beyond pi is not clamped: the ray turns past the
// backward axis. With k = 0, project gives the centre and reproject divides by zero, which gives a
// NaN ray. Nothing throws.
//
// The float overloads compute in float: k is rounded to float before use.

#include "calib/export.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <string>

namespace zb {
namespace calib {

class EquiangularProjection {
public:
    EquiangularProjection() : m_k(1.0) {}

    double k() const { return m_k; }
    void setK(double k) { m_k = k; }

    static ProjectionModelType type() { return ProjectionModelType::Equiangular; }
    static std::string typeStr() { return "c_equiangular_r_sym"; }

private:
    double m_k;
};

// Exact comparison of k: a NaN k is unequal to everything.
inline bool operator==(const EquiangularProjection& a, const EquiangularProjection& b)
{
    return a.k() == b.k();
}
inline bool operator!=(const EquiangularProjection& a, const EquiangularProjection& b)
{
    return !(a == b);
}

ZB_CALIB_API zb::types::Point2d<float> project(const EquiangularProjection& model, const zb::types::Point3d<float>& p);
ZB_CALIB_API zb::types::Point2d<double> project(const EquiangularProjection& model,
                                                const zb::types::Point3d<double>& p);
ZB_CALIB_API zb::types::Polar<float> project(const EquiangularProjection& model, const zb::types::Spherical<float>& s);
ZB_CALIB_API zb::types::Polar<double> project(const EquiangularProjection& model,
                                              const zb::types::Spherical<double>& s);
ZB_CALIB_API zb::types::Point3d<float> reproject(const EquiangularProjection& model,
                                                 const zb::types::Point2d<float>& p);
ZB_CALIB_API zb::types::Point3d<double> reproject(const EquiangularProjection& model,
                                                  const zb::types::Point2d<double>& p);
ZB_CALIB_API zb::types::Spherical<float> reproject(const EquiangularProjection& model,
                                                   const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reproject(const EquiangularProjection& model,
                                                    const zb::types::Polar<double>& p);

}  // namespace calib
}  // namespace zb
