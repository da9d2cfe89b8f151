#pragma once

// ProjectionModel holds exactly one of the projection models by value, so that an intrinsic
// calibration can carry any of them without virtual dispatch. The variant's alternative index is
// the model's ProjectionModelType code.
//
// The variant's list of types is the one list of models: the code-to-model constructor, the
// calibration files' model names and the tests over every model are all built from it.
//
// Adding a model:
//   1. Give it the next code in projection_model_type.h; codes are stored in files and never
//      change.
//   2. Write it as a value type in a file of its own (epipolar_equidistant_projection.h is the
//      smallest): a contract at the top, static type() and typeStr(), operator== and operator!=,
//      and the eight free project/reproject overloads (float and double, Cartesian and angular).
//   3. Include it below and append it to Variant, at the index of its code.
//   4. If it has parameters: its readParameters and saveParameters in calibration_file.cpp, and
//      its elements in the layout at the top of that file.
//   5. Its reach and tolerances in tests/projection_models_test.cpp (the table does not compile
//      without them) and, if it has parameters, a sample in tests/sample_models.h.
//
// projectWith and reprojectWith are inline on purpose: each library that maps pixels compiles
// its own dispatch, and the model's free project/reproject does the arithmetic, so the result is
// the same bits whichever library calls. Like the models they never throw; an unreachable
// direction or radius gives NaN components.

#include "calib/epipolar_equidistant_projection.h"
#include "calib/equiangular_projection.h"
#include "calib/equirectangular_projection.h"
#include "calib/export.h"
#include "calib/generic_asymmetric_projection.h"
#include "calib/generic_radial_symmetric_projection.h"
#include "calib/pinhole_projection.h"
#include "calib/projection_model_type.h"
#include "framework/point.h"

#include <boost/variant.hpp>

#include <string>

namespace zb {
namespace calib {

class ZB_CALIB_API ProjectionModel {
public:
    // Alternatives in the order of their type codes.
    using Variant = boost::variant<EpipolarEquidistantProjection, EquiangularProjection, GenericAsymmetricProjection,
                                   GenericRadialSymmetricProjection, PerspectiveProjection, EquirectangularProjection>;

    // Holds an EpipolarEquidistantProjection.
    ProjectionModel();
    // Holds a default-constructed model of the given type; a code that no model has keeps type 0.
    ProjectionModel(ProjectionModelType type);
    // No move constructor on purpose: moving copies, so a moved-from model stays usable.
    ProjectionModel(const ProjectionModel& other);
    ~ProjectionModel();

    // By value: afterwards this holds a copy of other's model, whatever type it held before.
    ProjectionModel& operator=(ProjectionModel other);

    ProjectionModelType type() const;
    std::string typeStr() const;

    // For visiting the held model or changing it in place.
    const Variant& variant() const { return m_variant; }
    Variant& variant() { return m_variant; }

private:
    Variant m_variant;
};

// Different types are unequal, even two parameterless ones; same types compare as the held class.
ZB_CALIB_API bool operator==(const ProjectionModel& a, const ProjectionModel& b);
ZB_CALIB_API bool operator!=(const ProjectionModel& a, const ProjectionModel& b);

// The type of one model of the list, handed to forEachModel's function without making a model.
template <typename Model>
struct ModelTag {
    using type = Model;
};

namespace detail {

template <typename Variant>
struct ModelList;

template <typename... Models>
struct ModelList<boost::variant<Models...>> {
    template <typename F>
    static void forEach(F& f)
    {
        (f(ModelTag<Models>()), ...);
    }
};

template <typename Out, typename In>
Out projectHeld(const ProjectionModel& model, const In& in)
{
    return boost::apply_visitor([&in](const auto& m) -> Out { return project(m, in); }, model.variant());
}

template <typename Out, typename In>
Out reprojectHeld(const ProjectionModel& model, const In& in)
{
    return boost::apply_visitor([&in](const auto& m) -> Out { return reproject(m, in); }, model.variant());
}

}  // namespace detail

// Calls f(ModelTag<Model>()) for every model of the variant, in the order of their type codes.
template <typename F>
void forEachModel(F&& f)
{
    detail::ModelList<ProjectionModel::Variant>::forEach(f);
}

inline zb::types::Point2d<float> projectWith(const ProjectionModel& model, const zb::types::Point3d<float>& p)
{
    return detail::projectHeld<zb::types::Point2d<float>>(model, p);
}

inline zb::types::Point2d<double> projectWith(const ProjectionModel& model, const zb::types::Point3d<double>& p)
{
    return detail::projectHeld<zb::types::Point2d<double>>(model, p);
}

inline zb::types::Polar<float> projectWith(const ProjectionModel& model, const zb::types::Spherical<float>& s)
{
    return detail::projectHeld<zb::types::Polar<float>>(model, s);
}

inline zb::types::Polar<double> projectWith(const ProjectionModel& model, const zb::types::Spherical<double>& s)
{
    return detail::projectHeld<zb::types::Polar<double>>(model, s);
}

inline zb::types::Point3d<float> reprojectWith(const ProjectionModel& model, const zb::types::Point2d<float>& p)
{
    return detail::reprojectHeld<zb::types::Point3d<float>>(model, p);
}

inline zb::types::Point3d<double> reprojectWith(const ProjectionModel& model, const zb::types::Point2d<double>& p)
{
    return detail::reprojectHeld<zb::types::Point3d<double>>(model, p);
}

inline zb::types::Spherical<float> reprojectWith(const ProjectionModel& model, const zb::types::Polar<float>& p)
{
    return detail::reprojectHeld<zb::types::Spherical<float>>(model, p);
}

inline zb::types::Spherical<double> reprojectWith(const ProjectionModel& model, const zb::types::Polar<double>& p)
{
    return detail::reprojectHeld<zb::types::Spherical<double>>(model, p);
}

}  // namespace calib
}  // namespace zb
