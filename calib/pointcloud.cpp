#include "calib/pointcloud.h"

#include "calib/lanes.h"
#include "calib/matrix_checks.h"
#include "framework/parallel_pieces.h"
#include "calib/pixel_mapping.h"
#include "calib/projection_model.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace zb {
namespace calib {

namespace {

using RayMatrix = zb::types::Matrix<zb::types::Point3d<float>, 1>;

// The distance as a float, or a quiet NaN where there is none, so that the point of a missing
// distance comes out (NaN, NaN, NaN) from the same multiplication as every other point. The NaN
// is set through the bits because a select on the distance compiles to a branch that a sparse,
// scattered pattern of holes mispredicts.
inline float factorOf(uint16_t distance)
{
    float f = static_cast<float>(distance);
    std::uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    bits |= (0u - static_cast<std::uint32_t>(distance == 0)) & 0x7fc00000u;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

inline zb::types::Point3d<float> scaled(const zb::types::Point3d<float>& ray, float f)
{
    return zb::types::Point3d<float>{ray.x * f, ray.y * f, ray.z * f};
}

#if defined(ZB_CALIB_SSE2)
static_assert(sizeof(zb::types::Point3d<float>) == 3 * sizeof(float), "points are walked as runs of floats");

// Four points at a time: twelve floats, three vector products. Lane by lane these are the very
// products that scaled() forms, ray coordinate times factor in that order, so the points are the
// same bits; the compiler does not find this for points of three floats by itself.
std::size_t scaleFours(const zb::types::Point3d<float>* __restrict rays, const uint16_t* __restrict distances,
                       zb::types::Point3d<float>* __restrict out, std::size_t count)
{
    const float* r = reinterpret_cast<const float*>(rays);
    float* o = reinterpret_cast<float*>(out);
    const __m128i zero = _mm_setzero_si128();
    const __m128 quietNaN = _mm_castsi128_ps(_mm_set1_epi32(0x7fc00000));
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4, r += 12, o += 12) {
        const __m128i d = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(distances + i)), zero);
        // As factorOf: the NaN's bits laid over the 0.0f of a missing distance.
        const __m128 missing = _mm_castsi128_ps(_mm_cmpeq_epi32(d, zero));
        const __m128 f = _mm_or_ps(_mm_cvtepi32_ps(d), _mm_and_ps(missing, quietNaN));
        _mm_storeu_ps(o, _mm_mul_ps(_mm_loadu_ps(r), _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 0, 0, 0))));
        _mm_storeu_ps(o + 4, _mm_mul_ps(_mm_loadu_ps(r + 4), _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 1, 1))));
        _mm_storeu_ps(o + 8, _mm_mul_ps(_mm_loadu_ps(r + 8), _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 2))));
    }
    return i;
}
#endif

// A continuous frame as one run; where vector products are not available, the factors go through
// a small block first: split in two plain loops of a fixed length, the work vectorises in part,
// which a loop converting and multiplying point by point does not.
void scaleContinuous(const zb::types::Point3d<float>* __restrict rays, const uint16_t* __restrict distances,
                     zb::types::Point3d<float>* __restrict out, std::size_t count)
{
    std::size_t i = 0;
#if defined(ZB_CALIB_SSE2)
    i = scaleFours(rays, distances, out, count);
#else
    constexpr std::size_t kBlock = 256;
    float factors[kBlock];
    for (; i + kBlock <= count; i += kBlock) {
        for (std::size_t k = 0; k < kBlock; ++k) {
            factors[k] = factorOf(distances[i + k]);
        }
        for (std::size_t k = 0; k < kBlock; ++k) {
            out[i + k] = scaled(rays[i + k], factors[k]);
        }
    }
#endif
    for (; i < count; ++i) {
        out[i] = scaled(rays[i], factorOf(distances[i]));
    }
}

// The ray of every pixel of the intrinsic's image, times scale.
RayMatrix calcRays(const Intrinsic& intrinsic, float scale)
{
    using zb::types::Point2d;
    using zb::types::Point3d;
    const detail::PixelFrame<float> frame(intrinsic);
    const detail::Reprojection<Point2d<float>, Point3d<float>> reproject(intrinsic.projectionModel());
    // Every ray is written below.
    RayMatrix rays =
        zb::types::detail::uninitialisedMatrix<Point3d<float>, 1>(intrinsic.imageHeight(), intrinsic.imageWidth());
    const std::size_t cols = rays.cols();
    zb::detail::forEachPiece(rays.rows(), cols, [&](std::size_t first, std::size_t last) {
        for (std::size_t i = first; i < last; ++i) {
            const float yn = frame.normalisedY(static_cast<float>(i));
            Point3d<float>* out = rays.row(i);
            for (std::size_t j = 0; j < cols; ++j, ++out) {
                const Point3d<float> ray = reproject(Point2d<float>{frame.normalisedX(static_cast<float>(j), yn), yn});
                *out = Point3d<float>{ray.x * scale, ray.y * scale, ray.z * scale};
            }
        }
    });
    return rays;
}

}  // namespace

zb::types::Matrix<zb::types::Point3d<float>, 1> calcPointcloud(const zb::types::Matrix<uint16_t, 1>& distance,
                                                               const Intrinsic& intrinsic)
{
    RayMatrix rays = calcRays(intrinsic, 1.0f);
    return calcPointcloud(distance, intrinsic, rays);
}

zb::types::Matrix<zb::types::Point3d<float>, 1> calcPointcloud(const zb::types::Matrix<uint16_t, 1>& distance,
                                                               const Intrinsic& intrinsic, RayMatrix& rays)
{
    if (rays.rows() != intrinsic.imageHeight() || rays.cols() != intrinsic.imageWidth()) {
        rays = calcRays(intrinsic, 1.0f);
    }
    if (rays.rows() != distance.rows() || rays.cols() != distance.cols()) {
        throw std::invalid_argument("Matrix size does not match.");
    }
    detail::requireInside(rays);
    detail::requireInside(distance);

    // One pass of the product of ray and distance with the missing points folded in, rather than
    // a product followed by a masked fill: what it gives is the same, point for point, and a frame
    // is read and written once.
    // Every point is written below, so the frame's memory is not cleared first.
    RayMatrix cloud =
        zb::types::detail::uninitialisedMatrix<zb::types::Point3d<float>, 1>(distance.rows(), distance.cols());
    if (rays.continuous() && distance.continuous()) {
        scaleContinuous(rays.row(0), distance.row(0), cloud.row(0), cloud.rows() * cloud.cols());
    } else {
        for (std::size_t r = 0; r < cloud.rows(); ++r) {
            const zb::types::Point3d<float>* ray = rays.row(r);
            const uint16_t* d = distance.row(r);
            zb::types::Point3d<float>* out = cloud.row(r);
            for (std::size_t c = 0; c < cloud.cols(); ++c, ray += rays.strideX(), d += distance.strideX(), ++out) {
                *out = scaled(*ray, factorOf(*d));
            }
        }
    }
    return cloud;
}

}  // namespace calib
}  // namespace zb
