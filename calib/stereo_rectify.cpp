/*
 * Builds one rotation for both cameras from their centres and viewing directions and writes it to
 * each output beside that camera's own centre. The local helpers are pure vector functions, so no
 * state passes between calls.
 */
#include "calib/stereo_rectify.h"

#include <cmath>

namespace zb {
namespace calib {

namespace {

using Vec3 = zb::types::Mat<double, 3, 1>;

Vec3 unit(const Vec3& v)
{
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // The test is for exact zero. A NaN length compares unequal and goes on through the division
    // into the result.
    if (length == 0.0) {
        return Vec3();
    }
    return Vec3{v[0] / length, v[1] / length, v[2] / length};
}

Vec3 cross(const Vec3& a, const Vec3& b)
{
    return Vec3{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

Vec3 opticalAxis(const Extrinsic& e)
{
    // Row 2 of a world-to-camera rotation is the camera's z axis in world coordinates.
    const zb::types::Mat<double, 3, 3> r = e.rotMat();
    return Vec3{r(2, 0), r(2, 1), r(2, 2)};
}

}  // namespace

void stereoRectify(const Extrinsic& a, const Extrinsic& b, Extrinsic& ra, Extrinsic& rb)
{
    // Everything is read before anything is written: ra and rb may be a and b.
    const Vec3 ca = a.c();
    const Vec3 cb = b.c();
    const Vec3 oa = opticalAxis(a);
    const Vec3 ob = opticalAxis(b);

    // With centres (0,0,0) and (60,0,0) and both axes (0,0,1), x is (1,0,0), y is (0,1,0) and zr
    // is (0,0,1): the identity.
    const Vec3 x = unit(cb - ca);
    const Vec3 z = unit(oa + ob);
    const Vec3 y = unit(cross(z, x));
    const Vec3 zr = unit(cross(x, y));

    const zb::types::Mat<double, 3, 3> rotation{x[0], x[1], x[2], y[0], y[1], y[2], zr[0], zr[1], zr[2]};
    ra.setRotMat(rotation);
    ra.setC(ca);
    rb.setRotMat(rotation);
    rb.setC(cb);
}

}  // namespace calib
}  // namespace zb
