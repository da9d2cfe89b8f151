/*
 * Checks ProjectionModel, a variant over the projection models, as a value: how a type code
 * selects the held model, and how comparison, assignment and dispatch act on it. The code, the
 * variant index and the name must agree, since a model can be reached by any of them. Tests change
 * parameters through boost::get on the variant, whose reference form throws if another model is
 * held. NaN serves both as a parameter that breaks equality and as the sign of a ray that does not
 * exist.
 */
#include "calib/projection_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

using namespace zb::calib;
using namespace zb::types;

TEST(ProjectionModelTest, TypeCodesAndStrings)
{
    struct Case {
        int code;
        const char* str;
        std::string staticStr;
    };
    // Codes and names are written out as literals, so reordering the models or renaming one fails
    // here even if the library stays consistent with itself.
    const Case cases[] = {
        {0, "c_epipolar_equidistant", EpipolarEquidistantProjection::typeStr()},
        {1, "c_equiangular_r_sym", EquiangularProjection::typeStr()},
        {2, "c_generic_a_sym", GenericAsymmetricProjection::typeStr()},
        {3, "c_generic_r_sym", GenericRadialSymmetricProjection::typeStr()},
        {4, "c_perspective", PerspectiveProjection::typeStr()},
        {5, "c_equirectangular", EquirectangularProjection::typeStr()},
    };
    for (const Case& c : cases) {
        const ProjectionModel m(static_cast<ProjectionModelType>(c.code));
        EXPECT_EQ(static_cast<int>(m.type()), c.code) << c.str;
        EXPECT_EQ(m.variant().which(), c.code) << c.str;
        EXPECT_EQ(m.typeStr(), c.str);
        EXPECT_EQ(c.staticStr, c.str);
    }
    EXPECT_EQ(EquiangularProjection::type(), ProjectionModelType::Equiangular);
    EXPECT_EQ(GenericAsymmetricProjection::type(), ProjectionModelType::GenericAsymmetric);
}

// The constructor from a code and the files' model names are built from the list, so each model
// must sit at the index of its own code and have a name of its own.
TEST(ProjectionModelTest, EveryModelOfTheListSitsAtItsCode)
{
    int index = 0;
    std::set<std::string> names;
    // The lambda runs once per model in list order, and index counts along. A failed ASSERT_NE
    // leaves only the current call, before the increment, so the models after it are then reported
    // as misplaced too.
    forEachModel([&](auto tag) {
        using Model = typename decltype(tag)::type;
        EXPECT_EQ(static_cast<int>(Model::type()), index) << Model::typeStr();
        const ProjectionModel m(Model::type());
        ASSERT_NE(boost::get<Model>(&m.variant()), nullptr) << Model::typeStr();
        EXPECT_EQ(m.typeStr(), Model::typeStr());
        // insert gives false in second when the name is already in the set, which is how a
        // duplicate is found.
        EXPECT_TRUE(names.insert(Model::typeStr()).second) << Model::typeStr() << " is taken";
        ++index;
    });
}

TEST(ProjectionModelTest, OutOfRangeCodeGivesTypeZero)
{
    // 6 is the first code past the list and -1 the last before it; the other two lie further out.
    for (int code : {7, -1, 6, 1000}) {
        const ProjectionModel m(static_cast<ProjectionModelType>(code));
        EXPECT_EQ(m.type(), ProjectionModelType::EpipolarEquidistant) << code;
        EXPECT_EQ(m.typeStr(), "c_epipolar_equidistant") << code;
    }
    EXPECT_EQ(ProjectionModel().type(), ProjectionModelType::EpipolarEquidistant);
}

TEST(ProjectionModelTest, TypeConstructorHoldsDefaultModels)
{
    // The temporary model lives until the end of the full expression, so the reference from
    // boost::get is still valid when k() is read.
    EXPECT_EQ(boost::get<EquiangularProjection>(ProjectionModel(ProjectionModelType::Equiangular).variant()).k(), 1.0);
    EXPECT_EQ(boost::get<GenericRadialSymmetricProjection>(
                  ProjectionModel(ProjectionModelType::GenericRadialSymmetric).variant()),
              GenericRadialSymmetricProjection());
    EXPECT_EQ(
        boost::get<GenericAsymmetricProjection>(ProjectionModel(ProjectionModelType::GenericAsymmetric).variant()),
        GenericAsymmetricProjection());
}

TEST(ProjectionModelTest, Equality)
{
    EXPECT_EQ(ProjectionModel(ProjectionModelType::Perspective), ProjectionModel(ProjectionModelType::Perspective));
    // Parameterless but of different types.
    EXPECT_NE(ProjectionModel(), ProjectionModel(ProjectionModelType::Perspective));
    // Calls operator== itself, where EXPECT_NE goes through operator!=; both must tell the types
    // apart.
    EXPECT_FALSE(ProjectionModel(ProjectionModelType::Perspective) ==
                 ProjectionModel(ProjectionModelType::Equirectangular));

    ProjectionModel a(ProjectionModelType::Equiangular);
    ProjectionModel b(ProjectionModelType::Equiangular);
    boost::get<EquiangularProjection>(b.variant()).setK(0.5);
    EXPECT_NE(a, b);
    // Equality follows the parameters, so a model holding NaN differs even from itself. A shortcut
    // that compares addresses first would break this.
    boost::get<EquiangularProjection>(a.variant()).setK(NAN);
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != a);

    ProjectionModel c(ProjectionModelType::GenericAsymmetric);
    ProjectionModel d(ProjectionModelType::GenericAsymmetric);
    EXPECT_EQ(c, d);
    // One NaN among several parameters is enough to make the whole model unequal, to itself as
    // well.
    boost::get<GenericAsymmetricProjection>(d.variant()).setL(1, NAN);
    EXPECT_NE(c, d);
    EXPECT_NE(d, d);
}

TEST(ProjectionModelTest, AssignmentCopiesAcrossTypes)
{
    ProjectionModel source(ProjectionModelType::GenericRadialSymmetric);
    auto& k = boost::get<GenericRadialSymmetricProjection>(source.variant());
    // Two coefficients instead of the default count, so the copy has to carry the number of
    // coefficients as well as their values.
    k.setNumParamsK(2);
    k.setK(1, -0.25);

    // Starts with another type, so the assignment must change which model is held and not just
    // copy parameters.
    ProjectionModel target(ProjectionModelType::Equiangular);
    target = source;
    EXPECT_EQ(target.type(), ProjectionModelType::GenericRadialSymmetric);
    EXPECT_EQ(target, source);

    // Independent copies: changing one leaves the other.
    boost::get<GenericRadialSymmetricProjection>(target.variant()).setK(0, 2.0);
    // The source still has its default first coefficient, 1, after the target's was set to 2.
    EXPECT_EQ(boost::get<GenericRadialSymmetricProjection>(source.variant()).k(0), 1.0);
    EXPECT_EQ(boost::get<GenericRadialSymmetricProjection>(source.variant()).numParamsK(), 2u);

    ProjectionModel copy(source);
    EXPECT_EQ(copy, source);
    ProjectionModel moved(std::move(copy));  // moving copies: the source stays valid
    EXPECT_EQ(moved, source);
    EXPECT_EQ(copy, source);

    // Self-assignment must not destroy the held model before copying from it.
    target = target;
    EXPECT_EQ(target.type(), ProjectionModelType::GenericRadialSymmetric);
}

TEST(ProjectionModelTest, DispatchReachesTheHeldModelsParameters)
{
    ProjectionModel m(ProjectionModelType::Equiangular);
    boost::get<EquiangularProjection>(m.variant()).setK(2.0);
    // The fields are phi, theta and r, so theta is 0.3 and the factor 2 gives radius 0.6. A
    // default model with factor 1 would give 0.3, so the result shows that the held parameters
    // were used.
    const Polar<double> p = projectWith(m, Spherical<double>{0.1, 0.3, 1.0});
    EXPECT_DOUBLE_EQ(p.r, 0.6);

    ProjectionModel zero(ProjectionModelType::GenericRadialSymmetric);
    // The first coefficient is the only one not 0 by default, so this makes the polynomial 0
    // everywhere. The point (0.1, 0.1) has radius about 0.14, which no angle reaches, hence NaN; a
    // default model would return a finite ray.
    boost::get<GenericRadialSymmetricProjection>(zero.variant()).setK(0, 0.0);
    const Point3d<double> ray = reprojectWith(zero, Point2d<double>{0.1, 0.1});
    EXPECT_TRUE(std::isnan(ray.x) && std::isnan(ray.y) && std::isnan(ray.z));
    const Point3d<float> rayF = reprojectWith(zero, Point2d<float>{0.1f, 0.1f});
    EXPECT_TRUE(std::isnan(rayF.x) && std::isnan(rayF.y) && std::isnan(rayF.z));
}

}  // namespace
