/*
 * Maps the angle from the optical axis linearly to an image radius and back, leaving the azimuth
 * unchanged. The angular overloads therefore only scale by k, while the Cartesian ones first
 * extract the angles with atan2 and then rebuild coordinates. The public functions read k from the
 * model and choose the precision.
 */
#include "calib/equiangular_projection.h"

#include <cmath>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

// The stored k is a double; the float overloads round it first so that every step is in float.
template <typename T>
Polar<T> projectSpherical(T k, const Spherical<T>& s)
{
    return {s.phi, k * s.theta};
}

template <typename T>
Spherical<T> reprojectPolar(T k, const Polar<T>& p)
{
    return {p.phi, p.r / k, T(1)};
}

template <typename T>
Point2d<T> projectPoint(T k, const Point3d<T>& p)
{
    const T phi = std::atan2(p.y, p.x);
    // With a non-negative first argument, atan2 yields 0 to pi, so rays behind the camera keep
    // distinct radii. For k = 2, (1, 0, 1) has theta pi/4 and lands at about (1.571, 0).
    const T theta = std::atan2(std::sqrt(p.x * p.x + p.y * p.y), p.z);
    const T rho = theta * k;
    return {std::cos(phi) * rho, std::sin(phi) * rho};
}

template <typename T>
Point3d<T> reprojectPoint(T k, const Point2d<T>& p)
{
    const T phi = std::atan2(p.y, p.x);
    const T rho = std::sqrt(p.x * p.x + p.y * p.y);
    const T theta = rho / k;
    // Sine and cosine of the same theta make a unit ray. For non-zero k the image centre gives
    // theta 0, hence (0, 0, 1).
    const T sinTheta = std::sin(theta);
    return {std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, std::cos(theta)};
}

}  // namespace

Point2d<float> project(const EquiangularProjection& model, const Point3d<float>& p)
{
    // The cast also lets T be deduced: a double k beside a float point would not compile.
    return projectPoint(static_cast<float>(model.k()), p);
}
Point2d<double> project(const EquiangularProjection& model, const Point3d<double>& p)
{
    return projectPoint(model.k(), p);
}
Polar<float> project(const EquiangularProjection& model, const Spherical<float>& s)
{
    return projectSpherical(static_cast<float>(model.k()), s);
}
Polar<double> project(const EquiangularProjection& model, const Spherical<double>& s)
{
    return projectSpherical(model.k(), s);
}
Point3d<float> reproject(const EquiangularProjection& model, const Point2d<float>& p)
{
    return reprojectPoint(static_cast<float>(model.k()), p);
}
Point3d<double> reproject(const EquiangularProjection& model, const Point2d<double>& p)
{
    return reprojectPoint(model.k(), p);
}
Spherical<float> reproject(const EquiangularProjection& model, const Polar<float>& p)
{
    return reprojectPolar(static_cast<float>(model.k()), p);
}
Spherical<double> reproject(const EquiangularProjection& model, const Polar<double>& p)
{
    return reprojectPolar(model.k(), p);
}

}  // namespace calib
}  // namespace zb
