#include "calib/lut.h"

#include "calib/matrix_checks.h"
#include "framework/parallel_pieces.h"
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
        detail::ModelCall<Point2d<double>, Point3d<double>>::reprojection(from.intrinsic().projectionModel());
    const detail::PixelFrame<double> toFrame(to.intrinsic());
    const detail::Pose<double> toPose(to.extrinsic());
    const auto project =
        detail::ModelCall<Point3d<double>, Point2d<double>>::projection(to.intrinsic().projectionModel());

    // Each element depends on its own pixel alone, so the steps may run over a few pixels at a time
    // and give what four passes over whole matrices would, without three intermediate matrices:
    // normalised points, then rays carried into the camera of `to`, then pixels. Apart, the steps
    // of neighbouring pixels overlap instead of waiting on each other through the model calls.
    // Every element is written, so the table is not cleared first.
    Pixels table = zb::types::detail::uninitialisedMatrix<Point2d<double>, 1>(pixels.rows(), pixels.cols());
    const std::size_t strideX = pixels.strideX();
    zb::detail::forEachRun(pixels, [&](std::size_t r, std::size_t c, std::size_t count) {
        constexpr std::size_t kStep = 64;
        const Point2d<double>* in = pixels.row(r) + c * strideX;
        Point2d<double>* out = table.row(r) + c;
        Point2d<double> normalised[kStep];
        Point3d<double> seen[kStep];
        for (std::size_t done = 0; done < count; done += kStep) {
            const std::size_t n = count - done < kStep ? count - done : kStep;
            for (std::size_t k = 0; k < n; ++k, in += strideX) {
                normalised[k] = fromFrame.normalise(*in);
            }
            for (std::size_t k = 0; k < n; ++k) {
                // At distance 1 the camera point is the unit ray itself.
                seen[k] = toPose.toCamera(fromPose.toWorld(reproject(normalised[k])));
            }
            for (std::size_t k = 0; k < n; ++k, ++out) {
                *out = toFrame.toPixel(project(seen[k]));
            }
        }
    });
    return table;
}

}  // namespace calib
}  // namespace zb
