#pragma once

// ProjectionModel holds exactly one of the six projection models by value, so that an intrinsic
// calibration can carry any of them without virtual dispatch. The variant's alternative index is
// the model's ProjectionModelType code.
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
    // Holds a default-constructed model of the given type; a code outside 0 to 5 keeps type 0.
    ProjectionModel(ProjectionModelType type);
    // No move constructor on purpose: moving copies, so a moved-from model stays usable.
    ProjectionModel(const ProjectionModel& other);
    ~ProjectionModel();

    // Copy-and-swap: afterwards this holds a copy of other's model, whatever type it held before.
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

namespace detail {

template <typename In, typename Out>
struct ProjectVisitor : boost::static_visitor<Out> {
    explicit ProjectVisitor(const In& in) : m_in(in) {}
    template <typename Model>
    Out operator()(const Model& model) const
    {
        return project(model, m_in);
    }
    const In& m_in;
};

template <typename In, typename Out>
struct ReprojectVisitor : boost::static_visitor<Out> {
    explicit ReprojectVisitor(const In& in) : m_in(in) {}
    template <typename Model>
    Out operator()(const Model& model) const
    {
        return reproject(model, m_in);
    }
    const In& m_in;
};

}  // namespace detail

inline zb::types::Point2d<float> projectWith(const ProjectionModel& model, const zb::types::Point3d<float>& p)
{
    using V = detail::ProjectVisitor<zb::types::Point3d<float>, zb::types::Point2d<float>>;
    return boost::apply_visitor(V(p), model.variant());
}

inline zb::types::Point2d<double> projectWith(const ProjectionModel& model, const zb::types::Point3d<double>& p)
{
    using V = detail::ProjectVisitor<zb::types::Point3d<double>, zb::types::Point2d<double>>;
    return boost::apply_visitor(V(p), model.variant());
}

inline zb::types::Polar<double> projectWith(const ProjectionModel& model, const zb::types::Spherical<double>& s)
{
    using V = detail::ProjectVisitor<zb::types::Spherical<double>, zb::types::Polar<double>>;
    return boost::apply_visitor(V(s), model.variant());
}

inline zb::types::Point3d<float> reprojectWith(const ProjectionModel& model, const zb::types::Point2d<float>& p)
{
    using V = detail::ReprojectVisitor<zb::types::Point2d<float>, zb::types::Point3d<float>>;
    return boost::apply_visitor(V(p), model.variant());
}

inline zb::types::Point3d<double> reprojectWith(const ProjectionModel& model, const zb::types::Point2d<double>& p)
{
    using V = detail::ReprojectVisitor<zb::types::Point2d<double>, zb::types::Point3d<double>>;
    return boost::apply_visitor(V(p), model.variant());
}

}  // namespace calib
}  // namespace zb
