#include "calib/pointcloud.h"

#include "calib/matrix_checks.h"
#include "calib/projection_model.h"

#include <boost/variant/static_visitor.hpp>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace zb {
namespace calib {

namespace {

using RayMatrix = zb::types::Matrix<zb::types::Point3d<float>, 1>;

// Fills the rays with the held model known at compile time, so the per-pixel loop pays for the
// variant dispatch once per image rather than once per pixel. The model's own reproject is what
// reprojectWith would call, so the rays are the same bits.
class RayFiller : public boost::static_visitor<void> {
public:
    RayFiller(const Intrinsic& intrinsic, float scale, RayMatrix& rays)
        : m_fx(static_cast<float>(intrinsic.fx())), m_fy(static_cast<float>(intrinsic.fy())),
          m_cx(static_cast<float>(intrinsic.cx())), m_cy(static_cast<float>(intrinsic.cy())),
          m_skew(static_cast<float>(intrinsic.skew())), m_scale(scale), m_rays(rays)
    {
    }

    template <typename Model>
    void operator()(const Model& model) const
    {
        for (std::size_t i = 0; i < m_rays.rows(); ++i) {
            const float y = static_cast<float>(i);
            const float yn = (y - m_cy) / m_fy;
            zb::types::Point3d<float>* out = m_rays.row(i);
            for (std::size_t j = 0; j < m_rays.cols(); ++j, out += m_rays.strideX()) {
                const float x = static_cast<float>(j);
                const float xn = (x - m_skew * yn - m_cx) / m_fx;
                const zb::types::Point3d<float> ray = reproject(model, zb::types::Point2d<float>{xn, yn});
                *out = zb::types::Point3d<float>{ray.x * m_scale, ray.y * m_scale, ray.z * m_scale};
            }
        }
    }

private:
    float m_fx;
    float m_fy;
    float m_cx;
    float m_cy;
    float m_skew;
    float m_scale;
    RayMatrix& m_rays;
};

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

// The factors go through a small block first: split in two plain loops of a fixed length, the
// work vectorises, which a loop converting and multiplying point by point does not.
void scaleContinuous(const zb::types::Point3d<float>* __restrict rays, const uint16_t* __restrict distances,
                     zb::types::Point3d<float>* __restrict out, std::size_t count)
{
    constexpr std::size_t kBlock = 256;
    float factors[kBlock];
    std::size_t i = 0;
    for (; i + kBlock <= count; i += kBlock) {
        for (std::size_t k = 0; k < kBlock; ++k) {
            factors[k] = factorOf(distances[i + k]);
        }
        for (std::size_t k = 0; k < kBlock; ++k) {
            out[i + k] = scaled(rays[i + k], factors[k]);
        }
    }
    for (; i < count; ++i) {
        out[i] = scaled(rays[i], factorOf(distances[i]));
    }
}

// The ray of every pixel of the intrinsic's image, times scale.
RayMatrix calcRays(const Intrinsic& intrinsic, float scale)
{
    RayMatrix rays(intrinsic.imageHeight(), intrinsic.imageWidth());
    boost::apply_visitor(RayFiller(intrinsic, scale, rays), intrinsic.projectionModel().variant());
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
    RayMatrix cloud(distance.rows(), distance.cols());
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
