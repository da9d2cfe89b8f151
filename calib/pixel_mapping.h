#pragma once

// Pixel ↔ ray ↔ point steps shared by the pixel converter and the look-up tables, written once
// over the element type so that the float path stays in float (each camera value rounded to float
// where it is used, float models) and the double path in double.

#include "calib/camera.h"
#include "calib/lanes.h"
#include "calib/model_blocks.h"
#include "calib/projection_model.h"
#include "framework/point.h"

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/static_visitor.hpp>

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
        const Lanes d0 = Lanes::load(b.x + k) - t[0][0];
        const Lanes d1 = Lanes::load(b.y + k) - t[0][1];
        const Lanes d2 = Lanes::load(b.z + k) - t[0][2];
        const Lanes wx = r[0][0][0] * d0 + r[0][1][0] * d1 + r[0][2][0] * d2;
        const Lanes wy = r[0][0][1] * d0 + r[0][1][1] * d1 + r[0][2][1] * d2;
        const Lanes wz = r[0][0][2] * d0 + r[0][1][2] * d1 + r[0][2][2] * d2;
        (r[1][0][0] * wx + r[1][0][1] * wy + r[1][0][2] * wz + t[1][0]).store(b.x + k);
        (r[1][1][0] * wx + r[1][1][1] * wy + r[1][1][2] * wz + t[1][1]).store(b.y + k);
        (r[1][2][0] * wx + r[1][2][1] * wy + r[1][2][2] * wz + t[1][2]).store(b.z + k);
    }
}

// A projection model's free project or reproject, with the variant's alternative chosen once: a
// loop over a whole table calls the model straight instead of visiting the variant at every
// pixel, and stays one loop rather than one per model, small enough to keep its own steps
// inline. It calls the very function that projectWith or reprojectWith would, so the results are
// the same bits. The model must outlive it and stay unchanged.
template <typename In, typename Out>
class ModelCall {
public:
    Out operator()(const In& in) const { return m_call(m_model, in); }

    static ModelCall projection(const ProjectionModel& model)
    {
        return boost::apply_visitor(Choose<false>(), model.variant());
    }
    static ModelCall reprojection(const ProjectionModel& model)
    {
        return boost::apply_visitor(Choose<true>(), model.variant());
    }

private:
    using Call = Out (*)(const void*, const In&);

    template <bool Reproject, typename Model>
    static Out call(const void* model, const In& in)
    {
        if constexpr (Reproject) {
            return reproject(*static_cast<const Model*>(model), in);
        } else {
            return project(*static_cast<const Model*>(model), in);
        }
    }

    template <bool Reproject>
    struct Choose : boost::static_visitor<ModelCall> {
        template <typename Model>
        ModelCall operator()(const Model& model) const
        {
            return ModelCall(&model, &ModelCall::call<Reproject, Model>);
        }
    };

    ModelCall(const void* model, Call call) : m_model(model), m_call(call) {}

    const void* m_model;
    Call m_call;
};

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
