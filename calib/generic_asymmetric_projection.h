#pragma once

// Generic asymmetric projection (type 2, "c_generic_a_sym"): the radial-symmetric polynomial
// model plus a radial and a tangential offset, each an odd polynomial in theta (j and i, three
// coefficients each) times a short Fourier series in phi (m and l, four coefficients each).
//
// Frame: camera frame, optical axis +Z, image u along +X, v along +Y; phi is the azimuth from +X
// towards +Y, theta the angle from +Z, in radians. The radial offset acts along (cos phi, sin phi),
// the tangential one along (-sin phi, cos phi).
// Units: normalised image coordinates.
// Reach: project reaches every direction. reproject removes the offset with a single Newton step
// (so project-then-reproject is only approximately the identity) and then inverts the
// radial-symmetric part; a radius whose radial-symmetric inverse has no valid root gives NaN
// angles and a NaN ray. Nothing throws.
//
// With l = m = 0 (the default) or i = j = 0 the offsets vanish and the model equals its
// radial-symmetric part in both directions.
//
// Cost: both radial-symmetric inverses of reproject take that model's fast route (see there); the
// second starts from the first. The Cartesian forms take the azimuth's cos and sin from the
// coordinates off the axis instead of through atan2 (and project returns its image point without
// the round trip through polar form): they agree with the angular forms composed with the
// conversions to a few epsilon, scaled up by the inverse's magnification 1 + r / rho' for the
// rays of reproject.

#include "calib/export.h"
#include "calib/generic_radial_symmetric_projection.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <cstddef>
#include <string>
#include <vector>

namespace zb {
namespace calib {

class GenericAsymmetricProjection {
public:
    GenericAsymmetricProjection()
        : m_i{0.1, 0.1, 0.1}, m_j{0.1, 0.1, 0.1}, m_l{0.0, 0.0, 0.0, 0.0}, m_m{0.0, 0.0, 0.0, 0.0}
    {
    }

    const GenericRadialSymmetricProjection& radSymProjection() const { return m_radSym; }
    void setRadSymProjection(const GenericRadialSymmetricProjection& radSym) { m_radSym = radSym; }

    // The lists keep their sizes (3, 3, 4, 4) for life; the caller keeps indices below them.
    double i(std::size_t idx) const { return m_i[idx]; }
    double j(std::size_t idx) const { return m_j[idx]; }
    double l(std::size_t idx) const { return m_l[idx]; }
    double m(std::size_t idx) const { return m_m[idx]; }
    void setI(std::size_t idx, double value) { m_i[idx] = value; }
    void setJ(std::size_t idx, double value) { m_j[idx] = value; }
    void setL(std::size_t idx, double value) { m_l[idx] = value; }
    void setM(std::size_t idx, double value) { m_m[idx] = value; }
    std::size_t numParamsI() const { return m_i.size(); }
    std::size_t numParamsJ() const { return m_j.size(); }
    std::size_t numParamsL() const { return m_l.size(); }
    std::size_t numParamsM() const { return m_m.size(); }

    static ProjectionModelType type() { return ProjectionModelType::GenericAsymmetric; }
    static std::string typeStr() { return "c_generic_a_sym"; }

private:
    GenericRadialSymmetricProjection m_radSym;
    std::vector<double> m_i;
    std::vector<double> m_j;
    std::vector<double> m_l;
    std::vector<double> m_m;
};

// Equal radial parts and exactly equal i, j, l and m; a NaN anywhere makes models unequal.
ZB_CALIB_API bool operator==(const GenericAsymmetricProjection& a, const GenericAsymmetricProjection& b);
inline bool operator!=(const GenericAsymmetricProjection& a, const GenericAsymmetricProjection& b)
{
    return !(a == b);
}

ZB_CALIB_API zb::types::Point2d<float> project(const GenericAsymmetricProjection& model,
                                               const zb::types::Point3d<float>& p);
ZB_CALIB_API zb::types::Point2d<double> project(const GenericAsymmetricProjection& model,
                                                const zb::types::Point3d<double>& p);
ZB_CALIB_API zb::types::Polar<float> project(const GenericAsymmetricProjection& model,
                                             const zb::types::Spherical<float>& s);
ZB_CALIB_API zb::types::Polar<double> project(const GenericAsymmetricProjection& model,
                                              const zb::types::Spherical<double>& s);
ZB_CALIB_API zb::types::Point3d<float> reproject(const GenericAsymmetricProjection& model,
                                                 const zb::types::Point2d<float>& p);
ZB_CALIB_API zb::types::Point3d<double> reproject(const GenericAsymmetricProjection& model,
                                                  const zb::types::Point2d<double>& p);
ZB_CALIB_API zb::types::Spherical<float> reproject(const GenericAsymmetricProjection& model,
                                                   const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reproject(const GenericAsymmetricProjection& model,
                                                    const zb::types::Polar<double>& p);

namespace detail {

// reproject of a polar point with OpenCV's polynomial root finder for both radial-symmetric
// inverses: the answer the angular form of reproject keeps to rounding. For tests and
// measurements.
ZB_CALIB_API zb::types::Spherical<float> reprojectByRootFinder(const GenericAsymmetricProjection& model,
                                                               const zb::types::Polar<float>& p);
ZB_CALIB_API zb::types::Spherical<double> reprojectByRootFinder(const GenericAsymmetricProjection& model,
                                                                const zb::types::Polar<double>& p);

}  // namespace detail

}  // namespace calib
}  // namespace zb
