#pragma once

// The four conversions between Cartesian and angular forms that every projection model shares.
// They are templates over the element type so that the float overloads of the models run with the
// float library functions and float arithmetic, and the double overloads in double: the float
// results are relied on bit for bit by the pixel-to-ray paths.

#include "framework/point.h"

#include <cmath>
#include <limits>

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

// The angle atan2(s, z) of a point at distance s >= 0 from the optical axis and z along it, as
// atan(s / z) in front of the camera (z > 0), within an ulp of atan2 and some 40% cheaper; atan2
// itself elsewhere.
template <typename T>
inline T angleFromAxis(T s, T z)
{
    return z > T(0) ? std::atan(s / z) : std::atan2(s, z);
}

// The smallest distance from the axis at which azimuthCosSin takes quotients: far enough above
// the square root of the smallest normal number that x^2 + y^2 keeps its relative precision when
// one of the squares falls below the normal range.
template <typename T>
constexpr T kAzimuthFloor = sizeof(T) == sizeof(float) ? T(0x1p-50) : T(0x1p-450);

// cos and sin of the azimuth atan2(y, x) of a point at distance s = sqrt(x^2 + y^2) from the axis,
// as x / s and y / s: within 2·epsilon of cos(atan2(y, x)) and sin(atan2(y, x)) (and 0 on the
// image axes, where those leave a rounding residue), for a fraction of the cost. False on the
// axis itself, where atan2 chooses 0 or ±pi by the signs of the zeros, and where s is too small
// for x^2 + y^2 to keep its bits, infinite or NaN: the callers take the trigonometric forms there.
template <typename T>
inline bool azimuthCosSin(T x, T y, T s, T& cosPhi, T& sinPhi)
{
    if (!(s >= kAzimuthFloor<T> && s <= std::numeric_limits<T>::max())) {
        return false;
    }
    cosPhi = x / s;
    sinPhi = y / s;
    return true;
}

}  // namespace conversions
}  // namespace calib
}  // namespace zb
