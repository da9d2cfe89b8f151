#include "calib/projection_model.h"

#include <utility>

namespace zb {
namespace calib {

namespace {

struct TypeStrVisitor : boost::static_visitor<std::string> {
    template <typename Model>
    std::string operator()(const Model&) const
    {
        return Model::typeStr();
    }
};

struct SameTypeEqualVisitor : boost::static_visitor<bool> {
    template <typename A, typename B>
    bool operator()(const A&, const B&) const
    {
        return false;
    }
    template <typename A>
    bool operator()(const A& a, const A& b) const
    {
        return a == b;
    }
};

}  // namespace

ProjectionModel::ProjectionModel() : m_variant(EpipolarEquidistantProjection()) {}

ProjectionModel::ProjectionModel(ProjectionModelType type) : m_variant(EpipolarEquidistantProjection())
{
    forEachModel([this, type](auto tag) {
        using Model = typename decltype(tag)::type;
        if (Model::type() == type) {
            m_variant = Model();
        }
    });
}

ProjectionModel::ProjectionModel(const ProjectionModel& other) : m_variant(other.m_variant) {}

ProjectionModel::~ProjectionModel() = default;

ProjectionModel& ProjectionModel::operator=(ProjectionModel other)
{
    // Moved in rather than swapped: other is a copy that ends here, and a swap of two different
    // alternatives goes through a temporary variant that GCC's optimiser reports, hundreds of
    // lines at a time, as maybe used uninitialised.
    m_variant = std::move(other.m_variant);
    return *this;
}

ProjectionModelType ProjectionModel::type() const
{
    return static_cast<ProjectionModelType>(m_variant.which());
}

std::string ProjectionModel::typeStr() const
{
    return boost::apply_visitor(TypeStrVisitor(), m_variant);
}

bool operator==(const ProjectionModel& a, const ProjectionModel& b)
{
    if (a.type() != b.type()) {
        return false;
    }
    return boost::apply_visitor(SameTypeEqualVisitor(), a.variant(), b.variant());
}

bool operator!=(const ProjectionModel& a, const ProjectionModel& b)
{
    return !(a == b);
}

}  // namespace calib
}  // namespace zb
