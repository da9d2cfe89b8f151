#pragma once

// Pixel ↔ ray ↔ point steps shared by the pixel converter and the look-up tables, written once
// over the element type so that the float path stays in float (each camera value rounded to float
// where it is used, float models) and the double path in double.

#include "calib/camera.h"
#include "calib/projection_model.h"
#include "framework/point.h"

namespace zb {
namespace calib {
namespace detail {

// Normalised image point of a pixel: yn = (y − cy) / fy, xn = (x − skew·yn − cx) / fx.
template <typename T>
inline zb::types::Point2d<T> normalise(const Intrinsic& in, const zb::types::Point2d<T>& pixel)
{
    const T yn = (pixel.y - static_cast<T>(in.cy())) / static_cast<T>(in.fy());
    const T xn = (pixel.x - static_cast<T>(in.skew()) * yn - static_cast<T>(in.cx())) / static_cast<T>(in.fx());
    return {xn, yn};
}

// Pixel of a normalised image point: x = cx + (fx·u + skew·v), y = cy + fy·v.
template <typename T>
inline zb::types::Point2d<T> toPixel(const Intrinsic& in, const zb::types::Point2d<T>& uv)
{
    return {static_cast<T>(in.cx()) + (static_cast<T>(in.fx()) * uv.x + static_cast<T>(in.skew()) * uv.y),
            static_cast<T>(in.cy()) + static_cast<T>(in.fy()) * uv.y};
}

// A camera's rotation and translation in the working precision, taken once per call rather
// than once per point.
template <typename T>
struct Pose {
    explicit Pose(const Extrinsic& e)
    {
        const zb::types::Mat<double, 3, 3> r = e.rotMat();
        const zb::types::Mat<double, 3, 1> t = e.t();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                m_r[i][j] = static_cast<T>(r(i, j));
            }
            m_t[i] = static_cast<T>(t[i]);
        }
    }

    // World point of a camera point: Rᵀ·(q − t).
    zb::types::Point3d<T> toWorld(const zb::types::Point3d<T>& q) const
    {
        const T d0 = q.x - m_t[0];
        const T d1 = q.y - m_t[1];
        const T d2 = q.z - m_t[2];
        return {m_r[0][0] * d0 + m_r[1][0] * d1 + m_r[2][0] * d2, m_r[0][1] * d0 + m_r[1][1] * d1 + m_r[2][1] * d2,
                m_r[0][2] * d0 + m_r[1][2] * d1 + m_r[2][2] * d2};
    }

    // Camera point of a world point: R·w + t.
    zb::types::Point3d<T> toCamera(const zb::types::Point3d<T>& w) const
    {
        return {m_r[0][0] * w.x + m_r[0][1] * w.y + m_r[0][2] * w.z + m_t[0],
                m_r[1][0] * w.x + m_r[1][1] * w.y + m_r[1][2] * w.z + m_t[1],
                m_r[2][0] * w.x + m_r[2][1] * w.y + m_r[2][2] * w.z + m_t[2]};
    }

    T m_r[3][3];
    T m_t[3];
};

// The pixel of `to` at which `to` sees the point at `distance` along the ray of `from`'s pixel.
template <typename T>
inline zb::types::Point2d<T> mapPixel(const Intrinsic& from, const Pose<T>& fromPose, const Intrinsic& to,
                                      const Pose<T>& toPose, const zb::types::Point2d<T>& pixel, T distance)
{
    const zb::types::Point3d<T> ray = reprojectWith(from.projectionModel(), normalise(from, pixel));
    const zb::types::Point3d<T> q{distance * ray.x, distance * ray.y, distance * ray.z};
    const zb::types::Point3d<T> s = toPose.toCamera(fromPose.toWorld(q));
    return toPixel(to, projectWith(to.projectionModel(), s));
}

}  // namespace detail
}  // namespace calib
}  // namespace zb
