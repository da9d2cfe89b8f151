#include "calib/pinhole_projection.h"

#include "calib/projection_conversions.h"

#include <cmath>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

template <typename T>
Point2d<T> projectPoint(const Point3d<T>& p)
{
    // Z == 0 keeps X and Y instead of dividing by zero; a NaN Z still propagates.
    const T s = (p.z != T(0)) ? T(1) / p.z : T(1);
    return {s * p.x, s * p.y};
}

template <typename T>
Point3d<T> reprojectPoint(const Point2d<T>& p)
{
    const T n = std::sqrt(p.x * p.x + p.y * p.y + T(1));
    const T w = T(1) / n;
    return {p.x * w, p.y * w, w};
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

Point2d<float> project(const PerspectiveProjection&, const Point3d<float>& p)
{
    return projectPoint(p);
}
Point2d<double> project(const PerspectiveProjection&, const Point3d<double>& p)
{
    return projectPoint(p);
}
Polar<float> project(const PerspectiveProjection&, const Spherical<float>& s)
{
    return projectSpherical(s);
}
Polar<double> project(const PerspectiveProjection&, const Spherical<double>& s)
{
    return projectSpherical(s);
}
Point3d<float> reproject(const PerspectiveProjection&, const Point2d<float>& p)
{
    return reprojectPoint(p);
}
Point3d<double> reproject(const PerspectiveProjection&, const Point2d<double>& p)
{
    return reprojectPoint(p);
}
Spherical<float> reproject(const PerspectiveProjection&, const Polar<float>& p)
{
    return reprojectPolar(p);
}
Spherical<double> reproject(const PerspectiveProjection&, const Polar<double>& p)
{
    return reprojectPolar(p);
}

}  // namespace calib
}  // namespace zb
