#pragma once

// Blocks of points through a projection model, for the whole-image tables: each step over a block
// of lanes at a time, in arrays of one coordinate each, so that the arithmetic of neighbouring
// lanes runs side by side in vector registers instead of one point after another.
//
// A model with a block form of its own computes every lane with the operations of its project or
// reproject, in the same order, and takes the model's own function for a lane whenever that
// function would branch off (a point on the axis, an angle out of range): every lane gets the
// model function's bits. Any other model goes through its function lane by lane.

#include "calib/export.h"
#include "calib/projection_model.h"
#include "framework/point.h"

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/static_visitor.hpp>

#include <cstddef>

namespace zb {
namespace calib {
namespace detail {

// Lanes of a block; a fixed count, so that every step's loop has a count known to the compiler.
constexpr std::size_t kBlockLanes = 64;

struct Block2 {
    double x[kBlockLanes];
    double y[kBlockLanes];
};

struct Block3 {
    double x[kBlockLanes];
    double y[kBlockLanes];
    double z[kBlockLanes];
};

// Each step takes the first `used` lanes of `in` (at most kBlockLanes) to the same lanes of `out`.
// It may compute the others too, but never takes the model's function for them: a block that is
// not full costs no more than a full one, whatever its other lanes hold.
ZB_CALIB_API void reprojectBlock(const PerspectiveProjection& model, const Block2& in, Block3& out, std::size_t used);
ZB_CALIB_API void projectBlock(const PerspectiveProjection& model, const Block3& in, Block2& out, std::size_t used);
ZB_CALIB_API void projectBlock(const GenericRadialSymmetricProjection& model, const Block3& in, Block2& out,
                               std::size_t used);

// Lane by lane through the model's function.
template <typename Model>
void reprojectBlock(const Model& model, const Block2& in, Block3& out, std::size_t used)
{
    for (std::size_t k = 0; k < used; ++k) {
        const zb::types::Point3d<double> p = reproject(model, zb::types::Point2d<double>{in.x[k], in.y[k]});
        out.x[k] = p.x;
        out.y[k] = p.y;
        out.z[k] = p.z;
    }
}

template <typename Model>
void projectBlock(const Model& model, const Block3& in, Block2& out, std::size_t used)
{
    for (std::size_t k = 0; k < used; ++k) {
        const zb::types::Point2d<double> p = project(model, zb::types::Point3d<double>{in.x[k], in.y[k], in.z[k]});
        out.x[k] = p.x;
        out.y[k] = p.y;
    }
}

// A model's block step, with the variant's alternative chosen once per table. The model must
// outlive it and stay unchanged.
template <typename In, typename Out>
class BlockCall {
public:
    void operator()(const In& in, Out& out, std::size_t used) const { m_call(m_model, in, out, used); }

    static BlockCall projection(const ProjectionModel& model)
    {
        return boost::apply_visitor(Choose<false>(), model.variant());
    }
    static BlockCall reprojection(const ProjectionModel& model)
    {
        return boost::apply_visitor(Choose<true>(), model.variant());
    }

private:
    using Call = void (*)(const void*, const In&, Out&, std::size_t);

    template <bool Reproject, typename Model>
    static void call(const void* model, const In& in, Out& out, std::size_t used)
    {
        if constexpr (Reproject) {
            reprojectBlock(*static_cast<const Model*>(model), in, out, used);
        } else {
            projectBlock(*static_cast<const Model*>(model), in, out, used);
        }
    }

    template <bool Reproject>
    struct Choose : boost::static_visitor<BlockCall> {
        template <typename Model>
        BlockCall operator()(const Model& model) const
        {
            return BlockCall(&model, &BlockCall::call<Reproject, Model>);
        }
    };

    BlockCall(const void* model, Call call) : m_model(model), m_call(call) {}

    const void* m_model;
    Call m_call;
};

}  // namespace detail
}  // namespace calib
}  // namespace zb
