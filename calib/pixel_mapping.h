#pragma once

// Pixel ↔ ray ↔ point steps shared by the pixel converter and the look-up tables, written once
// over the element type so that the float path stays in float (each camera value rounded to float
// where it is used, float models) and the double path in double.

#include "calib/camera.h"
#include "calib/lanes.h"
#include "calib/model_blocks.h"
#include "calib/projection_model.h"
#include "framework/point.h"

namespace zb {
namespace calib {
namespace detail {

// An intrinsic's values in the working precision, taken once per call rather than once per
// pixel.
template <typename T>
struct PixelFrame {
    explicit PixelFrame(const Intrinsic& in)
        : m_fx(static_cast<T>(in.fx())), m_fy(static_cast<T>(in.fy())), m_cx(static_cast<T>(in.cx())),
          m_cy(static_cast<T>(in.cy())), m_skew(static_cast<T>(in.skew()))
    {
    }

    // Normalised image point of a pixel: yn = (y − cy) / fy, xn = (x − skew·yn − cx) / fx. A walk
    // along a row of pixels may take yn once for the row.
    T normalisedY(T y) const { return (y - m_cy) / m_fy; }
    T normalisedX(T x, T yn) const { return (x - m_skew * yn - m_cx) / m_fx; }
    zb::types::Point2d<T> normalise(const zb::types::Point2d<T>& pixel) const
    {
        const T yn = normalisedY(pixel.y);
        return {normalisedX(pixel.x, yn), yn};
    }

    // Pixel of a normalised image point: x = cx + (fx·u + skew·v), y = cy + fy·v.
    zb::types::Point2d<T> toPixel(const zb::types::Point2d<T>& uv) const
    {
        return {m_cx + (m_fx * uv.x + m_skew * uv.y), m_cy + m_fy * uv.y};
    }

    T m_fx;
    T m_fy;
    T m_cx;
    T m_cy;
    T m_skew;
};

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
    zb::types::Point3d<T> toWorld(const zb::types::Point3d<T>& q) const { return toWorld(m_r, m_t, q); }

    // Camera point of a world point: R·w + t.
    zb::types::Point3d<T> toCamera(const zb::types::Point3d<T>& w) const { return toCamera(m_r, m_t, w); }

    // The two transforms over any value type V, the pose's values given as V: the scalar forms
    // above and the block forms below take the same operations in the same order.
    template <typename V>
    static zb::types::Point3d<V> toWorld(const V (&r)[3][3], const V (&t)[3], const zb::types::Point3d<V>& q)
    {
        const V d0 = q.x - t[0];
        const V d1 = q.y - t[1];
        const V d2 = q.z - t[2];
        return {r[0][0] * d0 + r[1][0] * d1 + r[2][0] * d2, r[0][1] * d0 + r[1][1] * d1 + r[2][1] * d2,
                r[0][2] * d0 + r[1][2] * d1 + r[2][2] * d2};
    }
    template <typename V>
    static zb::types::Point3d<V> toCamera(const V (&r)[3][3], const V (&t)[3], const zb::types::Point3d<V>& w)
    {
        return {r[0][0] * w.x + r[0][1] * w.y + r[0][2] * w.z + t[0],
                r[1][0] * w.x + r[1][1] * w.y + r[1][2] * w.z + t[1],
                r[2][0] * w.x + r[2][1] * w.y + r[2][2] * w.z + t[2]};
    }

    T m_r[3][3];
    T m_t[3];
};

// The steps above over blocks, lane for lane the same operations in the same order.

// A frame's values in every lane.
struct FrameLanes {
    explicit FrameLanes(const PixelFrame<double>& f)
        : fx(Lanes::all(f.m_fx)), fy(Lanes::all(f.m_fy)), cx(Lanes::all(f.m_cx)), cy(Lanes::all(f.m_cy)),
          skew(Lanes::all(f.m_skew))
    {
    }
    Lanes fx;
    Lanes fy;
    Lanes cx;
    Lanes cy;
    Lanes skew;
};

// Normalised image points of a block of pixels, in place.
inline void normaliseBlock(const PixelFrame<double>& frame, Block2& b)
{
    const FrameLanes f(frame);
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const Lanes yn = (Lanes::load(b.y + k) - f.cy) / f.fy;
        ((Lanes::load(b.x + k) - f.skew * yn - f.cx) / f.fx).store(b.x + k);
        yn.store(b.y + k);
    }
}

// Pixels of a block of normalised image points, in place.
inline void toPixelBlock(const PixelFrame<double>& frame, Block2& b)
{
    const FrameLanes f(frame);
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const Lanes u = Lanes::load(b.x + k);
        const Lanes v = Lanes::load(b.y + k);
        (f.cx + (f.fx * u + f.skew * v)).store(b.x + k);
        (f.cy + f.fy * v).store(b.y + k);
    }
}

// Camera points of `to` for a block of camera points of `from`: toCamera(toWorld(q)), in place.
inline void betweenCamerasBlock(const Pose<double>& from, const Pose<double>& to, Block3& b)
{
    Lanes r[2][3][3];
    Lanes t[2][3];
    const Pose<double>* poses[2] = {&from, &to};
    for (int p = 0; p < 2; ++p) {
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                r[p][i][j] = Lanes::all(poses[p]->m_r[i][j]);
            }
            t[p][i] = Lanes::all(poses[p]->m_t[i]);
        }
    }
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const zb::types::Point3d<Lanes> q{Lanes::load(b.x + k), Lanes::load(b.y + k), Lanes::load(b.z + k)};
        const zb::types::Point3d<Lanes> s = Pose<double>::toCamera(r[1], t[1], Pose<double>::toWorld(r[0], t[0], q));
        s.x.store(b.x + k);
        s.y.store(b.y + k);
        s.z.store(b.z + k);
    }
}

// The pixel of `to` at which `to` sees the point at `distance` along the ray of `from`'s pixel.
template <typename T>
inline zb::types::Point2d<T> mapPixel(const Intrinsic& from, const Pose<T>& fromPose, const Intrinsic& to,
                                      const Pose<T>& toPose, const zb::types::Point2d<T>& pixel, T distance)
{
    const zb::types::Point3d<T> ray = reprojectWith(from.projectionModel(), PixelFrame<T>(from).normalise(pixel));
    const zb::types::Point3d<T> q{distance * ray.x, distance * ray.y, distance * ray.z};
    const zb::types::Point3d<T> s = toPose.toCamera(fromPose.toWorld(q));
    return PixelFrame<T>(to).toPixel(projectWith(to.projectionModel(), s));
}

}  // namespace detail
}  // namespace calib
}  // namespace zb
