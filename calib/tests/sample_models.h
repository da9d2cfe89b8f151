#pragma once

// Models with parameters like those of real lenses, for the model tests and the benchmarks, so
// that they all exercise the same models. A parameterless model's sample is the model itself.

#include "calib/projection_model.h"

#include <vector>

namespace zb {
namespace calib {
namespace samples {

// The fisheye polynomial rho = theta + kFisheyeK1·theta^3 + kFisheyeK2·theta^5 of a 180-degree
// lens; OpenCV's fisheye model with D = (kFisheyeK1, kFisheyeK2) is the same curve.
constexpr double kFisheyeK1 = -0.05;
constexpr double kFisheyeK2 = 0.002;

inline GenericRadialSymmetricProjection fisheyeRadial()
{
    GenericRadialSymmetricProjection r;
    r.setK(1, kFisheyeK1);
    r.setK(2, kFisheyeK2);
    return r;
}

// fisheyeRadial with small offsets in both image directions, of more than one angular order.
inline GenericAsymmetricProjection fisheyeAsymmetric()
{
    GenericAsymmetricProjection a;
    a.setRadSymProjection(fisheyeRadial());
    a.setL(0, 0.01);
    a.setL(1, 0.005);
    a.setM(0, 0.01);
    a.setM(2, 0.005);
    return a;
}

inline EquiangularProjection equiangular()
{
    EquiangularProjection e;
    e.setK(0.8);
    return e;
}

template <typename Model>
Model sample(ModelTag<Model>)
{
    return Model();
}
inline EquiangularProjection sample(ModelTag<EquiangularProjection>)
{
    return equiangular();
}
inline GenericRadialSymmetricProjection sample(ModelTag<GenericRadialSymmetricProjection>)
{
    return fisheyeRadial();
}
inline GenericAsymmetricProjection sample(ModelTag<GenericAsymmetricProjection>)
{
    return fisheyeAsymmetric();
}

// The sample of the given type's model; a code that no model has gives type 0's.
inline ProjectionModel sampleModel(ProjectionModelType type)
{
    ProjectionModel m;
    forEachModel([&](auto tag) {
        if (decltype(tag)::type::type() == type) {
            m.variant() = sample(tag);
        }
    });
    return m;
}

// One sample of every model, in the order of their type codes.
inline std::vector<ProjectionModel> sampleModels()
{
    std::vector<ProjectionModel> models;
    forEachModel([&](auto tag) {
        models.emplace_back();
        models.back().variant() = sample(tag);
    });
    return models;
}

}  // namespace samples
}  // namespace calib
}  // namespace zb
