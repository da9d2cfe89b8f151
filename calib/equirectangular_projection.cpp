#include "calib/equirectangular_projection.h"

#include "calib/projection_conversions.h"

#include <cmath>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

// pi rounded to T, halved: in float this lies above the true pi/2, which is why a ray on the +Y
// axis projects to a large negative v in float.
template <typename T>
constexpr T halfPi()
{
    return static_cast<T>(3.14159265358979323846) / T(2);
}

template <typename T>
Point2d<T> projectPoint(const Point3d<T>& p)
{
    const T elevationFromY = std::atan2(std::sqrt(p.x * p.x + p.z * p.z), p.y);
    return {std::atan2(p.x, p.z), std::tan(halfPi<T>() - elevationFromY)};
}

template <typename T>
Point3d<T> reprojectPoint(const Point2d<T>& p)
{
    const T c = halfPi<T>() - std::atan(p.y);
    const T sinC = std::sin(c);
    const Point3d<T> q{std::sin(p.x) * sinC, std::cos(c), std::cos(p.x) * sinC};
    // The unit ray is rebuilt from the angles of q rather than by dividing by its length: callers
    // downstream (look-up tables, point clouds) depend on these exact bits.
    const T phi = std::atan2(q.y, q.x);
    const T theta = std::atan2(std::sqrt(q.x * q.x + q.y * q.y), q.z);
    const T sinTheta = std::sin(theta);
    return {std::cos(phi) * sinTheta, std::sin(phi) * sinTheta, std::cos(theta)};
}

template <typename T>
Polar<T> projectSpherical(const Spherical<T>& s)
{
    return conversions::imageToPolar(projectPoint(conversions::sphericalToCartesian(s)));
}

template <typename T>
Spherical<T> reprojectPolar(const Polar<T>& p)
{
    return conversions::cartesianToSpherical(reprojectPoint(conversions::polarToImage(p)));
}

}  // namespace

Point2d<float> project(const EquirectangularProjection&, const Point3d<float>& p)
{
    return projectPoint(p);
}
Point2d<double> project(const EquirectangularProjection&, const Point3d<double>& p)
{
    return projectPoint(p);
}
Polar<float> project(const EquirectangularProjection&, const Spherical<float>& s)
{
    return projectSpherical(s);
}
Polar<double> project(const EquirectangularProjection&, const Spherical<double>& s)
{
    return projectSpherical(s);
}
Point3d<float> reproject(const EquirectangularProjection&, const Point2d<float>& p)
{
    return reprojectPoint(p);
}
Point3d<double> reproject(const EquirectangularProjection&, const Point2d<double>& p)
{
    return reprojectPoint(p);
}
Spherical<float> reproject(const EquirectangularProjection&, const Polar<float>& p)
{
    return reprojectPolar(p);
}
Spherical<double> reproject(const EquirectangularProjection&, const Polar<double>& p)
{
    return reprojectPolar(p);
}

}  // namespace calib
}  // namespace zb
