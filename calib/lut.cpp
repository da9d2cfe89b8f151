#include "calib/lut.h"

#include "calib/matrix_checks.h"
#include "calib/parallel_table.h"
#include "calib/pixel_mapping.h"

#include <cstddef>

namespace zb {
namespace calib {

using Pixels = zb::types::Matrix<zb::types::Point2d<double>, 1>;

Pixels makeLut(const Pixels& pixels, const Camera& from, const Camera& to)
{
    using zb::types::Point2d;
    using zb::types::Point3d;
    detail::requireInside(pixels);
    const detail::PixelFrame<double> fromFrame(from.intrinsic());
    const detail::Pose<double> fromPose(from.extrinsic());
    const auto reproject =
        detail::ModelCall<Point2d<double>, Point3d<double>>::of<true>(from.intrinsic().projectionModel());
    const detail::PixelFrame<double> toFrame(to.intrinsic());
    const detail::Pose<double> toPose(to.extrinsic());
    const auto project =
        detail::ModelCall<Point3d<double>, Point2d<double>>::of<false>(to.intrinsic().projectionModel());

    // Ray, world point, camera point of `to` and pixel are taken in one pass per element: each
    // element depends on its own pixel alone, so this gives what four passes over whole matrices
    // would, without three intermediate matrices. Every element is written, so the table is not
    // cleared first.
    Pixels table = zb::types::detail::uninitialisedMatrix<Point2d<double>, 1>(pixels.rows(), pixels.cols());
    const std::size_t strideX = pixels.strideX();
    detail::forEachRun(pixels, [&](std::size_t r, std::size_t c, std::size_t count) {
        const Point2d<double>* in = pixels.row(r) + c * strideX;
        Point2d<double>* out = table.row(r) + c;
        for (std::size_t k = 0; k < count; ++k, in += strideX, ++out) {
            // At distance 1 the camera point is the unit ray itself.
            const Point3d<double> q = reproject(fromFrame.normalise(*in));
            *out = toFrame.toPixel(project(toPose.toCamera(fromPose.toWorld(q))));
        }
    });
    return table;
}

}  // namespace calib
}  // namespace zb
