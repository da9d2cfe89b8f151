#include "calib/generic_radial_symmetric_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace zb::calib;
using namespace zb::types;

GenericRadialSymmetricProjection withK(const std::vector<double>& k)
{
    GenericRadialSymmetricProjection m;
    m.setNumParamsK(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) {
        m.setK(i, k[i]);
    }
    return m;
}

std::vector<double> coefficients(const GenericRadialSymmetricProjection& m)
{
    std::vector<double> k;
    for (std::size_t i = 0; i < m.numParamsK(); ++i) {
        k.push_back(m.k(i));
    }
    return k;
}

TEST(GenericRadialSymmetricProjectionTest, DefaultIsTheIdentityOfAngles)
{
    const GenericRadialSymmetricProjection m;
    EXPECT_EQ(coefficients(m), (std::vector<double>{1, 0, 0, 0, 0}));
    const Polar<double> p = project(m, Spherical<double>{0.2, 0.5, 3.0});
    EXPECT_EQ(p.phi, 0.2);
    EXPECT_EQ(p.r, 0.5);
    // Only the first root counts (true degree 1): the roots the zero high coefficients add never
    // compete with it.
    const Spherical<double> s = reproject(m, Polar<double>{0.2, 0.5});
    EXPECT_EQ(s.phi, 0.2);
    EXPECT_DOUBLE_EQ(s.theta, 0.5);
    EXPECT_EQ(s.r, 1.0);
    const Spherical<float> sf = reproject(m, Polar<float>{0.2f, 0.5f});
    EXPECT_FLOAT_EQ(sf.theta, 0.5f);
}

TEST(GenericRadialSymmetricProjectionTest, SmallestNonNegativeRealRootIsChosen)
{
    // theta - 0.5·theta^5 - 0.5 has the non-negative real roots ~0.518 and exactly 1.
    const GenericRadialSymmetricProjection m = withK({1, 0, -0.5});
    const double expected = 0.5187900636758842;
    EXPECT_NEAR(reproject(m, Polar<double>{0.0, 0.5}).theta, expected, 1e-14);
    EXPECT_NEAR(reproject(m, Polar<float>{0.0f, 0.5f}).theta, float(expected), 1e-6f);
    // theta - 0.5·theta^5 peaks near 0.636 at theta = 0.4^(1/4); above that only a negative real
    // root is left, which never counts.
    EXPECT_TRUE(std::isnan(reproject(m, Polar<double>{0.0, 0.7}).theta));
}

TEST(GenericRadialSymmetricProjectionTest, UnreachableRadiusGivesNan)
{
    struct Case {
        const char* name;
        GenericRadialSymmetricProjection model;
        double r;
    };
    const Case cases[] = {
        {"negative radius", GenericRadialSymmetricProjection(), -0.1},
        {"all coefficients zero", withK({0, 0, 0, 0, 0}), 0.3},
        {"no coefficients", withK({}), 0.3},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(std::isnan(reproject(c.model, Polar<double>{0.0, c.r}).theta)) << c.name;
        EXPECT_TRUE(std::isnan(reproject(c.model, Polar<float>{0.0f, float(c.r)}).theta)) << c.name;
        const Point3d<double> ray = reproject(c.model, Point2d<double>{c.r, 0.0});
        if (c.r >= 0) {
            EXPECT_TRUE(std::isnan(ray.x) && std::isnan(ray.y) && std::isnan(ray.z)) << c.name;
        }
        const Point3d<float> rayF = reproject(c.model, Point2d<float>{0.0f, float(c.r)});
        if (c.r >= 0) {
            EXPECT_TRUE(std::isnan(rayF.x) && std::isnan(rayF.y) && std::isnan(rayF.z)) << c.name;
        }
    }
    // project never fails: without coefficients every direction lands on the centre.
    EXPECT_EQ(project(withK({}), Spherical<double>{0.1, 0.8, 1.0}).r, 0.0);
    EXPECT_EQ(project(withK({0, 0, 0, 0, 0}), Spherical<float>{0.1f, 0.8f, 1.0f}).r, 0.0f);
}

TEST(GenericRadialSymmetricProjectionTest, SetNumParamsKGrowsWithZerosAndShrinksFromTheTop)
{
    GenericRadialSymmetricProjection m;
    m.setK(1, 0.25);
    m.setNumParamsK(7);
    EXPECT_EQ(coefficients(m), (std::vector<double>{1, 0.25, 0, 0, 0, 0, 0}));
    m.setNumParamsK(2);
    EXPECT_EQ(coefficients(m), (std::vector<double>{1, 0.25}));
    m.setNumParamsK(0);
    EXPECT_EQ(m.numParamsK(), 0u);
}

TEST(GenericRadialSymmetricProjectionTest, ProjectEvaluatesEveryCoefficient)
{
    // More than five coefficients: the seventh multiplies theta^13.
    std::vector<double> k(7, 0.0);
    k[0] = 1.0;
    k[6] = 0.5;
    const GenericRadialSymmetricProjection m = withK(k);
    const double theta = 1.1;
    EXPECT_DOUBLE_EQ(project(m, Spherical<double>{0.0, theta, 1.0}).r, theta + 0.5 * std::pow(theta, 13));
    const Point2d<double> uv = project(m, Point3d<double>{0.0, std::sin(theta), std::cos(theta)});
    EXPECT_NEAR(uv.x, 0.0, 1e-15);
    EXPECT_DOUBLE_EQ(uv.y, theta + 0.5 * std::pow(theta, 13));
}

TEST(GenericRadialSymmetricProjectionTest, EqualityIsExactAndCountsCoefficients)
{
    EXPECT_EQ(GenericRadialSymmetricProjection(), GenericRadialSymmetricProjection());
    EXPECT_NE(withK({1, 0}), withK({1, 0, 0}));
    EXPECT_NE(withK({1, 0.1}), withK({1, std::nextafter(0.1, 1.0)}));
    const GenericRadialSymmetricProjection nan = withK({1, NAN});
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

}  // namespace
