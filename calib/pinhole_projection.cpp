/*
 * Maps camera points to normalised image points by dividing by Z, and maps image points back to
 * unit rays. The templates hold the scalar arithmetic, and the angular forms wrap the Cartesian
 * ones in conversions. The public overloads fix the element type; their model argument carries no
 * state and only selects the overload. The block functions repeat the arithmetic on lanes of
 * doubles.
 */
#include "calib/pinhole_projection.h"

#include "calib/lanes.h"
#include "calib/model_blocks.h"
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

// Scales (u, v, 1) to unit length: (2, 2) has n = 3 and gives (2/3, 2/3, 1/3). The added 1 keeps n
// from being zero.
template <typename T>
Point3d<T> reprojectPoint(const Point2d<T>& p)
{
    const T n = std::sqrt(p.x * p.x + p.y * p.y + T(1));
    const T w = T(1) / n;
    return {p.x * w, p.y * w, w};
}

// A direction behind the camera comes back with phi turned by half a turn, since imageToPolar's
// radius is a square root and cannot be negative.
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

namespace detail {

void reprojectBlock(const PerspectiveProjection&, const Block2& in, Block3& out, std::size_t)
{
    const Lanes one = Lanes::all(1.0);
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const Lanes x = Lanes::load(in.x + k);
        const Lanes y = Lanes::load(in.y + k);
        const Lanes w = one / sqrt(x * x + y * y + one);
        (x * w).store(out.x + k);
        (y * w).store(out.y + k);
        w.store(out.z + k);
    }
}

// Ignores the last argument and processes the whole block.
void projectBlock(const PerspectiveProjection&, const Block3& in, Block2& out, std::size_t)
{
    const Lanes zero = Lanes::all(0.0);
    const Lanes one = Lanes::all(1.0);
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const Lanes z = Lanes::load(in.z + k);
        // Both quotient and fallback are computed for every lane; z = {2, 0} gives s = {0.5, 1}.
        const Lanes s = select(z != zero, one / z, one);
        (s * Lanes::load(in.x + k)).store(out.x + k);
        (s * Lanes::load(in.y + k)).store(out.y + k);
    }
}

}  // namespace detail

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
// The returned r is recomputed from the ray, so it may differ from 1 by rounding.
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
