#pragma once

// The four conversions between Cartesian and angular forms that every projection model shares.
// They are templates over the element type so that the float overloads of the models run with the
// float library functions and float arithmetic, and the double overloads in double: the float
// results are relied on bit for bit by the pixel-to-ray paths.

#include "framework/point.h"

#include <cmath>

namespace zb {
namespace calib {
namespace conversions {

// (phi, theta, r) to (X, Y, Z).
template <typename T>
inline zb::types::Point3d<T> sphericalToCartesian(const zb::types::Spherical<T>& s)
{
    const T rs = s.r * std::sin(s.theta);
    return {rs * std::cos(s.phi), rs * std::sin(s.phi), s.r * std::cos(s.theta)};
}

// (X, Y, Z) to (phi, theta, r); r is the computed length, not forced to 1.
template <typename T>
inline zb::types::Spherical<T> cartesianToSpherical(const zb::types::Point3d<T>& p)
{
    const T rho2 = p.x * p.x + p.y * p.y;
    return {std::atan2(p.y, p.x), std::atan2(std::sqrt(rho2), p.z), std::sqrt(p.z * p.z + rho2)};
}

// (phi, r) to (u, v).
template <typename T>
inline zb::types::Point2d<T> polarToImage(const zb::types::Polar<T>& p)
{
    return {p.r * std::cos(p.phi), p.r * std::sin(p.phi)};
}

// (u, v) to (phi, r).
template <typename T>
inline zb::types::Polar<T> imageToPolar(const zb::types::Point2d<T>& p)
{
    return {std::atan2(p.y, p.x), std::sqrt(p.x * p.x + p.y * p.y)};
}

}  // namespace conversions
}  // namespace calib
}  // namespace zb
