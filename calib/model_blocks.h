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
#include "calib/model_function.h"
#include "calib/projection_model.h"
#include "framework/point.h"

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

// The block steps of whichever model a ProjectionModel holds.
struct ProjectingBlocks {
    template <typename Model>
    static void apply(const Model& model, const Block3& in, Block2& out, std::size_t used)
    {
        projectBlock(model, in, out, used);
    }
};
struct ReprojectingBlocks {
    template <typename Model>
    static void apply(const Model& model, const Block2& in, Block3& out, std::size_t used)
    {
        reprojectBlock(model, in, out, used);
    }
};
using BlockProjection = ModelFunction<ProjectingBlocks, void, const Block3&, Block2&, std::size_t>;
using BlockReprojection = ModelFunction<ReprojectingBlocks, void, const Block2&, Block3&, std::size_t>;

}  // namespace detail
}  // namespace calib
}  // namespace zb
