#include "calib/lut.h"

#include "calib/matrix_checks.h"
#include "calib/pixel_mapping.h"

#include <cstddef>

namespace zb {
namespace calib {

zb::types::Matrix<zb::types::Point2d<double>, 1> makeLut(const zb::types::Matrix<zb::types::Point2d<double>, 1>& pixels,
                                                         const Camera& from, const Camera& to)
{
    using Table = zb::types::Matrix<zb::types::Point2d<double>, 1>;
    detail::requireInside(pixels);
    const detail::Pose<double> fromPose(from.extrinsic());
    const detail::Pose<double> toPose(to.extrinsic());

    // Ray, world point, camera point of `to` and pixel are taken in one pass per element: each
    // element depends on its own pixel alone, so this gives what four passes over whole matrices
    // would, without three intermediate matrices.
    Table table(pixels.rows(), pixels.cols());
    auto walk = [&](std::size_t r, std::size_t count) {
        const zb::types::Point2d<double>* in = pixels.row(r);
        zb::types::Point2d<double>* out = table.row(r);
        for (std::size_t c = 0; c < count; ++c, in += pixels.strideX(), ++out) {
            *out = detail::mapPixel(from.intrinsic(), fromPose, to.intrinsic(), toPose, *in, 1.0);
        }
    };
    if (pixels.continuous()) {
        walk(0, pixels.rows() * pixels.cols());
    } else {
        for (std::size_t r = 0; r < pixels.rows(); ++r) {
            walk(r, pixels.cols());
        }
    }
    return table;
}

}  // namespace calib
}  // namespace zb
