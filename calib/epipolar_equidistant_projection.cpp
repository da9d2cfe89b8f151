/*
 * Converts between rays and a pair of angles, using one template per direction for both
 * precisions. The Cartesian overloads call the point templates directly. The angular ones go
 * through Cartesian form and back, because neither u nor v depends on phi or theta alone. The
 * model argument is unused, as it has no parameters.
 */
#include "calib/epipolar_equidistant_projection.h"

#include "calib/projection_conversions.h"

#include <cmath>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

// Length cancels in both ratios. The root is never negative, so u stays within ±pi/2, while v
// covers the full turn: (1, 0, 1) gives (pi/4, 0) and (0, 0, -1) gives (0, pi).
template <typename T>
Point2d<T> projectPoint(const Point3d<T>& p)
{
    return {std::atan2(p.x, std::sqrt(p.y * p.y + p.z * p.z)), std::atan2(p.y, p.z)};
}

template <typename T>
Point3d<T> reprojectPoint(const Point2d<T>& p)
{
    // cosU is the ray's length within the Y-Z plane, so the result has unit length without a
    // division. Beyond ±pi/2 it turns negative, and projecting the ray again yields a different
    // pair.
    const T cosU = std::cos(p.x);
    return {std::sin(p.x), std::sin(p.y) * cosU, std::cos(p.y) * cosU};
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

Point2d<float> project(const EpipolarEquidistantProjection&, const Point3d<float>& p)
{
    return projectPoint(p);
}
Point2d<double> project(const EpipolarEquidistantProjection&, const Point3d<double>& p)
{
    return projectPoint(p);
}
Polar<float> project(const EpipolarEquidistantProjection&, const Spherical<float>& s)
{
    return projectSpherical(s);
}
Polar<double> project(const EpipolarEquidistantProjection&, const Spherical<double>& s)
{
    return projectSpherical(s);
}
Point3d<float> reproject(const EpipolarEquidistantProjection&, const Point2d<float>& p)
{
    return reprojectPoint(p);
}
Point3d<double> reproject(const EpipolarEquidistantProjection&, const Point2d<double>& p)
{
    return reprojectPoint(p);
}
Spherical<float> reproject(const EpipolarEquidistantProjection&, const Polar<float>& p)
{
    return reprojectPolar(p);
}
Spherical<double> reproject(const EpipolarEquidistantProjection&, const Polar<double>& p)
{
    return reprojectPolar(p);
}

}  // namespace calib
}  // namespace zb
