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
    const detail::BlockReprojection reproject(from.intrinsic().projectionModel());
    const detail::PixelFrame<double> toFrame(to.intrinsic());
    const detail::Pose<double> toPose(to.extrinsic());
    const detail::BlockProjection project(to.intrinsic().projectionModel());

    // Each element depends on its own pixel alone, so the steps run over a block of pixels at a
    // time and give what four passes over whole matrices would, without three intermediate
    // matrices: normalised points, then rays carried into the camera of `to`, then pixels. Every
    // element is written, so the table is not cleared first. The lanes of a last, partial block
    // past the run repeat its first pixel, which keeps their arithmetic ordinary, and are not
    // written out.
    Pixels table = zb::types::detail::uninitialisedMatrix<Point2d<double>, 1>(pixels.rows(), pixels.cols());
    const std::size_t strideX = pixels.strideX();
    zb::detail::forEachRun(pixels, [&](std::size_t r, std::size_t c, std::size_t count) {
        constexpr std::size_t kStep = detail::kBlockLanes;
        const Point2d<double>* in = pixels.row(r) + c * strideX;
        Point2d<double>* out = table.row(r) + c;
        detail::Block2 plane;
        detail::Block3 ray;
        for (std::size_t done = 0; done < count; done += kStep) {
            const std::size_t n = count - done < kStep ? count - done : kStep;
            for (std::size_t k = 0; k < kStep; ++k) {
                const Point2d<double>& p = k < n ? in[k * strideX] : in[0];
                plane.x[k] = p.x;
                plane.y[k] = p.y;
            }
            in += n * strideX;
            detail::normaliseBlock(fromFrame, plane);
            // At distance 1 the camera point is the unit ray itself.
            reproject(plane, ray, n);
            detail::betweenCamerasBlock(fromPose, toPose, ray);
            project(ray, plane, n);
            detail::toPixelBlock(toFrame, plane);
            for (std::size_t k = 0; k < n; ++k, ++out) {
                *out = Point2d<double>{plane.x[k], plane.y[k]};
            }
        }
    });
    return table;
}

}  // namespace calib
}  // namespace zb
