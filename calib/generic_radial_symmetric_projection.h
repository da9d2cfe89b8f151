#pragma once

// Generic radial-symmetric (polynomial fisheye) projection (type 3, "c_generic_r_sym"):
// image radius rho(theta) = k_0·theta + k_1·theta^3 + k_2·theta^5 + ..., image angle = azimuth.
//
// Frame: camera frame, optical axis +Z, image u along +X, v along +Y; phi is the azimuth from +X
// towards +Y, theta the angle from +Z, in radians.
// Units: normalised image coordinates.
// Reach: project reaches every direction (the angular form ignores the input length). reproject
// gives the answer of OpenCV's polynomial root finder on rho(theta) - r: the smallest non-negative
// real root of the polynomial of the significant terms, that is without the leading coefficients
// of at most DBL_EPSILON in magnitude (after rounding to the overload's type), which the root
// finder leaves out. A radius the polynomial cannot reach that way (a negative radius, all
// coefficients 0, no coefficients at all) and a NaN coefficient give theta = NaN, and the
// Cartesian form then a NaN ray. Nothing throws.
//
// Cost: reproject finds that root by Halley's method wherever it can prove it is the root
// finder's (to 4 ulp in double, 1 ulp in float), which for realistic calibrations is the whole
// image. Near a turning point of rho, at r <= 0 and for coefficients that are not finite it runs
// the root finder itself, a few thousand times slower. project evaluates rho by Horner's scheme in
// double and from running powers in float, and its Cartesian form takes the azimuth's cos and sin
// as x/s and y/s off the axis; they agree with the sums of pow terms and the forms through atan2
// to a few ulp (bit for bit for rho in float).

#include "calib/export.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zb {
namespace calib {

class GenericRadialSymmetricProjection {
public:
    // rho = theta.
    GenericRadialSymmetricProjection() : m_k{1.0, 0.0, 0.0, 0.0, 0.0} {}

    // Coefficient i multiplies theta^(2i+1); the caller keeps i below numParamsK().
    double k(std::size_t i) const { return m_k[i]; }
    void setK(std::size_t i, double value) { m_k[i] = value; }

    std::size_t numParamsK() const { return m_k.size(); }
    // Shrinking drops the highest coefficients, growing appends zeros.
    void setNumParamsK(std::size_t n) { m_k.resize(n, 0.0); }

    static ProjectionModelType type() { return ProjectionModelType::GenericRadialSymmetric; }
    static std::string typeStr() { return "c_generic_r_sym"; }

private:
    std::vector<double> m_k;
};

// Same count and exactly equal coefficients; a NaN coefficient makes models unequal.
inline bool operator==(const GenericRadialSymmetricProjection& a, const GenericRadialSymmetricProjection& b)
{
    if (a.numParamsK() != b.numParamsK()) {
        return false;
    }
    for (std::size_t i = 0; i < a.numParamsK(); ++i) {
        if (!(a.k(i) == b.k(i))) {
            return false;
        }
    }
    return true;
}
inline bool operator!=(const GenericRadialSymmetricProjection& a, const GenericRadialSymmetricProjection& b)
{
    return !(a == b);
}

ZB_CALIB_API zb::types::Point2d<float> project(const GenericRadialSymmetricProjection& model,
                                               const zb::types::Point3d<float>& p);
ZB_CALIB_API zb::types::Point2d<double> project(const GenericRadialSymmetricProjection& model,
                                                const zb::types::Point3d<double>& p);
ZB_CALIB_API zb::types::Polar<float> project(const GenericRadialSymmetricProjection& model,
                                             const zb::types::Spherical<float>& s);
ZB_CALIB_API zb::types::Polar<double> project(const GenericRadialSymmetricProjection& model,
                                              const zb::types::Spherical<double>& s);
ZB_CALIB_API zb::types::Point3d<float> reproject(const GenericRadialSymmetricProjection& model,
                                                 const zb::types::Point2d<float>& p);
ZB_CALIB_API zb::types::Point3d<double> reproject(const GenericRadialSymmetricProjection& model,
                                                  const zb::types::Point2d<double>& p);
ZB_CALIB_API zb::types::Spherical<float> reproject(const GenericRadialSymmetricProjection& model,
                                                   const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reproject(const GenericRadialSymmetricProjection& model,
                                                    const zb::types::Polar<double>& p);

namespace detail {

// reproject's angle for radius r, its search begun at `start`, a guess close to the root (ignored
// unless positive and finite): the same answer to rounding, sooner when the guess is good.
ZB_CALIB_API float thetaFrom(const GenericRadialSymmetricProjection& model, float r, double start);
ZB_CALIB_API double thetaFrom(const GenericRadialSymmetricProjection& model, double r, double start);

// The two routes of reproject's angle, for tests and measurements.
// rootFinderTheta: OpenCV's polynomial root finder (all complex roots, up to 300 iterations), whose
// answer defines reproject's.
ZB_CALIB_API float rootFinderTheta(const GenericRadialSymmetricProjection& model, float r);
ZB_CALIB_API double rootFinderTheta(const GenericRadialSymmetricProjection& model, double r);
// fastTheta: the fast route alone. True with theta set where it has proved that its answer is
// the root finder's up to rounding; false where reproject takes the root finder instead.
ZB_CALIB_API bool fastTheta(const GenericRadialSymmetricProjection& model, float r, float& theta);
ZB_CALIB_API bool fastTheta(const GenericRadialSymmetricProjection& model, double r, double& theta);

}  // namespace detail

}  // namespace calib
}  // namespace zb
