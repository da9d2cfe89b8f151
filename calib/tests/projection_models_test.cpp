// One table over every projection model of the list: the properties every model must have, checked
// the same way for each, in float and in double.

#include "calib/projection_model.h"
#include "calib/tests/sample_models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace zb::calib;
using namespace zb::types;

const double kPi = 3.14159265358979323846;

// How far each model is checked, and its round-trip tolerance on the unit ray, stated once per
// model and precision. The closed forms and the root finder are good to a few ulps; the
// asymmetric model takes one Newton step only, so it is good to the size of its offsets'
// curvature. Every model of the list needs one: a new model does not compile here without it.
struct Reach {
    double thetaMax;  // the grid of directions stays inside the model's reach
    double tolDouble;
    double tolFloat;
};

Reach reach(ModelTag<EpipolarEquidistantProjection>)
{
    return {0.9 * kPi, 1e-15, 1e-6};
}
Reach reach(ModelTag<EquiangularProjection>)
{
    return {0.95 * kPi, 1e-15, 1e-6};
}
Reach reach(ModelTag<GenericAsymmetricProjection>)
{
    return {kPi / 2, 5e-4, 5e-4};
}
Reach reach(ModelTag<GenericRadialSymmetricProjection>)
{
    return {kPi / 2, 1e-15, 1e-6};
}
Reach reach(ModelTag<PerspectiveProjection>)
{
    return {1.3, 1e-15, 1e-6};
}
// Kept away from the Y axis, where v grows without bound.
Reach reach(ModelTag<EquirectangularProjection>)
{
    return {1.2, 1e-15, 1e-6};
}

struct ModelCase {
    std::string name;
    ProjectionModel model;
    Reach reach;
};

std::vector<ModelCase> modelCases()
{
    std::vector<ModelCase> cases;
    forEachModel([&](auto tag) {
        using Model = typename decltype(tag)::type;
        cases.push_back({Model::typeStr(), samples::sampleModel(Model::type()), reach(tag)});
    });
    return cases;
}

template <typename T>
double distance(const Point3d<T>& a, double x, double y, double z)
{
    return std::sqrt(std::pow(double(a.x) - x, 2) + std::pow(double(a.y) - y, 2) + std::pow(double(a.z) - z, 2));
}

template <typename T>
void expectRoundTrips(const ModelCase& c, double tol)
{
    const int thetaSteps = 24;
    const int phiSteps = 32;
    for (int i = 0; i <= thetaSteps; ++i) {
        for (int j = 0; j < phiSteps; ++j) {
            const double theta = c.reach.thetaMax * i / thetaSteps;
            const double phi = -kPi + 2 * kPi * j / phiSteps;
            const double x = std::sin(theta) * std::cos(phi);
            const double y = std::sin(theta) * std::sin(phi);
            const double z = std::cos(theta);
            const Point3d<T> dir{T(x), T(y), T(z)};

            const Point3d<T> back = reprojectWith(c.model, projectWith(c.model, dir));
            EXPECT_LE(distance(back, x, y, z), tol) << c.name << " cartesian theta=" << theta << " phi=" << phi;

            const Spherical<T> s = reprojectWith(c.model, projectWith(c.model, Spherical<T>{T(phi), T(theta), T(1)}));
            const Point3d<T> sBack{s.r * std::sin(s.theta) * std::cos(s.phi), s.r * std::sin(s.theta) * std::sin(s.phi),
                                   s.r * std::cos(s.theta)};
            EXPECT_LE(distance(sBack, x, y, z), tol) << c.name << " angular theta=" << theta << " phi=" << phi;
        }
    }
}

TEST(ProjectionModelsTest, CentreIsTheOpticalAxis)
{
    for (const ModelCase& c : modelCases()) {
        const Point3d<double> axis = reprojectWith(c.model, Point2d<double>{0.0, 0.0});
        EXPECT_NEAR(axis.x, 0.0, 1e-15) << c.name;
        EXPECT_NEAR(axis.y, 0.0, 1e-15) << c.name;
        EXPECT_NEAR(axis.z, 1.0, 1e-15) << c.name;
        const Point3d<float> axisF = reprojectWith(c.model, Point2d<float>{0.0f, 0.0f});
        EXPECT_NEAR(axisF.x, 0.0f, 1e-7f) << c.name;
        EXPECT_NEAR(axisF.y, 0.0f, 1e-7f) << c.name;
        EXPECT_NEAR(axisF.z, 1.0f, 1e-7f) << c.name;

        const Point2d<double> centre = projectWith(c.model, Point3d<double>{0.0, 0.0, 1.0});
        EXPECT_EQ(centre.x, 0.0) << c.name;
        EXPECT_EQ(centre.y, 0.0) << c.name;
        const Point2d<float> centreF = projectWith(c.model, Point3d<float>{0.0f, 0.0f, 1.0f});
        EXPECT_EQ(centreF.x, 0.0f) << c.name;
        EXPECT_EQ(centreF.y, 0.0f) << c.name;
    }
}

TEST(ProjectionModelsTest, ClosedFormsMapTheCentreExactly)
{
    for (ProjectionModelType t : {ProjectionModelType::EpipolarEquidistant, ProjectionModelType::Equiangular,
                                  ProjectionModelType::Perspective}) {
        const ProjectionModel m(t);
        const Point3d<double> axis = reprojectWith(m, Point2d<double>{0.0, 0.0});
        EXPECT_EQ(axis.x, 0.0) << m.typeStr();
        EXPECT_EQ(axis.y, 0.0) << m.typeStr();
        EXPECT_EQ(axis.z, 1.0) << m.typeStr();
    }
}

TEST(ProjectionModelsTest, ProjectThenReprojectReturnsTheDirection)
{
    for (const ModelCase& c : modelCases()) {
        expectRoundTrips<double>(c, c.reach.tolDouble);
        expectRoundTrips<float>(c, c.reach.tolFloat);
    }
}

// Through the variant or straight to the held model, the result is the same bits, in each of the
// eight shapes.
template <typename In>
void expectDispatchMatches(const ModelCase& c, const In& in, const char* shape)
{
    const auto viaProject = projectWith(c.model, in);
    const auto directProject =
        boost::apply_visitor([&](const auto& model) { return project(model, in); }, c.model.variant());
    static_assert(std::is_same_v<decltype(viaProject), decltype(directProject)>);
    EXPECT_EQ(std::memcmp(&viaProject, &directProject, sizeof viaProject), 0) << c.name << " project " << shape;

    const auto viaReproject = reprojectWith(c.model, viaProject);
    const auto directReproject =
        boost::apply_visitor([&](const auto& model) { return reproject(model, viaProject); }, c.model.variant());
    static_assert(std::is_same_v<decltype(viaReproject), decltype(directReproject)>);
    EXPECT_EQ(std::memcmp(&viaReproject, &directReproject, sizeof viaReproject), 0) << c.name << " reproject " << shape;
}

TEST(ProjectionModelsTest, DispatchMatchesTheHeldModel)
{
    for (const ModelCase& c : modelCases()) {
        expectDispatchMatches(c, Point3d<double>{0.3, -0.2, 0.9}, "double cartesian");
        expectDispatchMatches(c, Point3d<float>{0.3f, -0.2f, 0.9f}, "float cartesian");
        expectDispatchMatches(c, Spherical<double>{0.4, 0.7, 1.0}, "double angular");
        expectDispatchMatches(c, Spherical<float>{0.4f, 0.7f, 1.0f}, "float angular");
    }
}

// --- fixed cases of the closed forms ---

TEST(ClosedFormProjectionTest, Perspective)
{
    const PerspectiveProjection m;
    const Point2d<double> onRim = project(m, Point3d<double>{2, 3, 0});
    EXPECT_EQ(onRim.x, 2.0);
    EXPECT_EQ(onRim.y, 3.0);
    const Point2d<double> behind = project(m, Point3d<double>{2, 4, -2});
    EXPECT_EQ(behind.x, -1.0);
    EXPECT_EQ(behind.y, -2.0);
    const Point2d<float> onRimMinusZero = project(m, Point3d<float>{2, 3, -0.0f});
    EXPECT_EQ(onRimMinusZero.x, 2.0f);
    EXPECT_EQ(onRimMinusZero.y, 3.0f);
    const Point3d<double> ray = reproject(m, Point2d<double>{1, 0});
    EXPECT_DOUBLE_EQ(ray.x, 1 / std::sqrt(2.0));
    EXPECT_EQ(ray.y, 0.0);
    EXPECT_DOUBLE_EQ(ray.z, 1 / std::sqrt(2.0));
    EXPECT_TRUE(std::isnan(project(m, Point3d<double>{1, 1, NAN}).x));
}

TEST(ClosedFormProjectionTest, PerspectiveAtRightAngleTakesNoZeroRule)
{
    // cos of the rounded pi/2 is not 0: tiny positive in double, negative in float.
    const PerspectiveProjection m;
    const Polar<double> d = project(m, Spherical<double>{0.0, kPi / 2, 1.0});
    EXPECT_GT(d.r, 1e15);
    EXPECT_EQ(d.phi, 0.0);
    const Polar<float> f = project(m, Spherical<float>{0.0f, float(kPi) / 2, 1.0f});
    EXPECT_GT(f.r, 1e6f);
    EXPECT_NEAR(std::abs(f.phi), float(kPi), 1e-6f);
}

TEST(ClosedFormProjectionTest, EpipolarEquidistant)
{
    const EpipolarEquidistantProjection m;
    struct Case {
        Point3d<double> p;
        double u;
        double v;
    } cases[] = {
        {{0, 1, 1}, 0.0, kPi / 4},
        {{1, 0, 0}, kPi / 2, 0.0},
        {{0, 0, -1}, 0.0, kPi},
    };
    for (const Case& c : cases) {
        const Point2d<double> uv = project(m, c.p);
        EXPECT_DOUBLE_EQ(uv.x, c.u) << c.p.x << "," << c.p.y << "," << c.p.z;
        EXPECT_DOUBLE_EQ(uv.y, c.v) << c.p.x << "," << c.p.y << "," << c.p.z;
    }
    // A plane through the X axis is one image row.
    EXPECT_DOUBLE_EQ(project(m, Point3d<double>{5, 1, 1}).y, kPi / 4);
}

TEST(ClosedFormProjectionTest, EquiangularIgnoresLengthAndReturnsUnitRadius)
{
    EquiangularProjection m;
    m.setK(0.7);
    const Polar<double> a = project(m, Spherical<double>{0.3, 0.9, 5.0});
    const Polar<double> b = project(m, Spherical<double>{0.3, 0.9, 1.0});
    EXPECT_EQ(a.phi, b.phi);
    EXPECT_EQ(a.r, b.r);
    EXPECT_DOUBLE_EQ(a.r, 0.7 * 0.9);
    const Spherical<double> s = reproject(m, Polar<double>{0.3, 0.63});
    EXPECT_EQ(s.r, 1.0);
    EXPECT_DOUBLE_EQ(s.theta, 0.9);
}

TEST(ClosedFormProjectionTest, EquiangularWithZeroFactor)
{
    EquiangularProjection m;
    m.setK(0.0);
    const Point2d<double> c = project(m, Point3d<double>{0.3, 0.4, 0.5});
    EXPECT_EQ(c.x, 0.0);  // may be -0
    EXPECT_EQ(c.y, 0.0);
    const Point2d<float> cf = project(m, Point3d<float>{0.3f, 0.4f, 0.5f});
    EXPECT_EQ(cf.x, 0.0f);
    EXPECT_EQ(cf.y, 0.0f);
    const Point3d<double> ray = reproject(m, Point2d<double>{0.1, 0.2});
    EXPECT_TRUE(std::isnan(ray.z));
    const Point3d<float> rayF = reproject(m, Point2d<float>{0.1f, 0.2f});
    EXPECT_TRUE(std::isnan(rayF.z));
}

TEST(ClosedFormProjectionTest, EquirectangularOnTheYAxis)
{
    // No special case: v is the tangent of pi/2 as rounded in each precision.
    const EquirectangularProjection m;
    const Point2d<double> d = project(m, Point3d<double>{0, 1, 0});
    EXPECT_EQ(d.x, 0.0);
    EXPECT_NEAR(d.y, 1.633123935319537e16, 1e3);
    const Point2d<float> f = project(m, Point3d<float>{0, 1, 0});
    EXPECT_EQ(f.x, 0.0f);
    EXPECT_NEAR(f.y, -2.2877334e7f, 10.0f);
}

TEST(ClosedFormProjectionTest, EquirectangularAxes)
{
    const EquirectangularProjection m;
    const Point2d<double> side = project(m, Point3d<double>{1, 0, 0});
    EXPECT_DOUBLE_EQ(side.x, kPi / 2);
    EXPECT_NEAR(side.y, 0.0, 1e-15);
    const Point2d<double> up = project(m, Point3d<double>{0, 1, 1});
    EXPECT_DOUBLE_EQ(up.y, 1.0);  // elevation 45 degrees
}

}  // namespace
