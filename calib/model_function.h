#pragma once

// A function of whichever model a ProjectionModel holds, with the variant's alternative chosen
// once: a loop over a whole table calls the model straight instead of visiting the variant at
// every element, and stays one loop rather than one per model, small enough to keep its own steps
// inline. It calls the very function that a visit would, so the results are the same bits.

#include "calib/projection_model.h"

#include <boost/variant/apply_visitor.hpp>
#include <boost/variant/static_visitor.hpp>

#include <utility>

namespace zb {
namespace calib {
namespace detail {

// Op: a class with `static Result apply(const Model&, Args...)` for every model of the variant.
// The model must outlive the function and stay unchanged.
template <typename Op, typename Result, typename... Args>
class ModelFunction {
public:
    explicit ModelFunction(const ProjectionModel& model)
        : ModelFunction(boost::apply_visitor(Choose(), model.variant()))
    {
    }

    Result operator()(Args... args) const { return m_function(m_model, std::forward<Args>(args)...); }

private:
    using Pointer = Result (*)(const void*, Args...);

    template <typename Model>
    static Result call(const void* model, Args... args)
    {
        return Op::apply(*static_cast<const Model*>(model), std::forward<Args>(args)...);
    }

    struct Choose : boost::static_visitor<ModelFunction> {
        template <typename Model>
        ModelFunction operator()(const Model& model) const
        {
            return ModelFunction(&model, &ModelFunction::call<Model>);
        }
    };

    ModelFunction(const void* model, Pointer function) : m_model(model), m_function(function) {}

    const void* m_model;
    Pointer m_function;
};

// The models' free project and reproject.
struct Projecting {
    template <typename Model, typename In>
    static auto apply(const Model& model, const In& in)
    {
        return project(model, in);
    }
};
struct Reprojecting {
    template <typename Model, typename In>
    static auto apply(const Model& model, const In& in)
    {
        return reproject(model, in);
    }
};

// One point In to one point Out.
template <typename In, typename Out>
using Projection = ModelFunction<Projecting, Out, const In&>;
template <typename In, typename Out>
using Reprojection = ModelFunction<Reprojecting, Out, const In&>;

}  // namespace detail
}  // namespace calib
}  // namespace zb
