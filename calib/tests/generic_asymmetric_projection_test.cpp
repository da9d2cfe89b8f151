#include "calib/generic_asymmetric_projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using namespace zb::calib;
using namespace zb::types;

const double kPi = 3.14159265358979323846;

GenericRadialSymmetricProjection fisheyeRadial()
{
    GenericRadialSymmetricProjection r;
    r.setK(1, -0.05);
    r.setK(2, 0.002);
    return r;
}

struct ParamCase {
    std::string name;
    GenericAsymmetricProjection model;
};

// Models whose offsets vanish: either factor of each offset is zero.
std::vector<ParamCase> vanishingOffsetCases()
{
    GenericAsymmetricProjection defaults;
    defaults.setRadSymProjection(fisheyeRadial());

    GenericAsymmetricProjection noFourier = defaults;  // l = m = 0, any i, j
    noFourier.setI(0, 0.4);
    noFourier.setI(2, -0.3);
    noFourier.setJ(1, 0.7);

    GenericAsymmetricProjection noPolynomial = defaults;  // i = j = 0, any l, m
    for (std::size_t k = 0; k < 3; ++k) {
        noPolynomial.setI(k, 0.0);
        noPolynomial.setJ(k, 0.0);
    }
    noPolynomial.setL(0, 0.02);
    noPolynomial.setL(3, -0.01);
    noPolynomial.setM(1, 0.03);
    noPolynomial.setM(2, 0.01);
    return {{"defaults", defaults}, {"l = m = 0", noFourier}, {"i = j = 0", noPolynomial}};
}

template <typename T>
void expectEqualsRadialPart(const ParamCase& c, T tol)
{
    const GenericRadialSymmetricProjection& radial = c.model.radSymProjection();
    for (double theta : {0.0, 0.2, 0.7, 1.2, 1.5}) {
        for (double phi : {-2.5, -0.4, 0.0, 1.0, 2.9}) {
            const std::string where = c.name + " theta=" + std::to_string(theta) + " phi=" + std::to_string(phi);
            const Spherical<T> s{T(phi), T(theta), T(1)};
            const Polar<T> a = project(c.model, s);
            const Polar<T> b = project(radial, s);
            EXPECT_NEAR(a.r, b.r, tol) << where;
            if (theta > 0) {
                EXPECT_NEAR(a.phi, b.phi, tol) << where;
            }
            const Point3d<T> dir{T(std::sin(theta) * std::cos(phi)), T(std::sin(theta) * std::sin(phi)),
                                 T(std::cos(theta))};
            const Point2d<T> pa = project(c.model, dir);
            const Point2d<T> pb = project(radial, dir);
            EXPECT_NEAR(pa.x, pb.x, tol) << where;
            EXPECT_NEAR(pa.y, pb.y, tol) << where;

            const Polar<T> image{T(phi), b.r};
            const Spherical<T> ra = reproject(c.model, image);
            const Spherical<T> rb = reproject(radial, image);
            EXPECT_NEAR(ra.theta, rb.theta, tol) << where;
            EXPECT_EQ(ra.r, T(1)) << where;
            const Point3d<T> da = reproject(c.model, pb);
            const Point3d<T> db = reproject(radial, pb);
            EXPECT_NEAR(da.x, db.x, tol) << where;
            EXPECT_NEAR(da.y, db.y, tol) << where;
            EXPECT_NEAR(da.z, db.z, tol) << where;
        }
    }
}

TEST(GenericAsymmetricProjectionTest, VanishingOffsetEqualsTheRadialPart)
{
    for (const ParamCase& c : vanishingOffsetCases()) {
        expectEqualsRadialPart<double>(c, 1e-14);
        expectEqualsRadialPart<float>(c, 1e-6f);
    }
}

TEST(GenericAsymmetricProjectionTest, RadialOffsetActsAlongTheAzimuth)
{
    GenericAsymmetricProjection m;  // radial part rho = theta, i = j = {0.1, 0.1, 0.1}
    m.setM(0, 0.01);                // radial offset ∝ cos(phi)
    const double theta = 0.8;
    const double offset = (theta * 0.1 + std::pow(theta, 3) * 0.1 + std::pow(theta, 5) * 0.1) * 0.01;

    const Point2d<double> alongU = project(m, Point3d<double>{std::sin(theta), 0.0, std::cos(theta)});
    EXPECT_NEAR(alongU.x, theta + offset, 1e-15);
    EXPECT_NEAR(alongU.y, 0.0, 1e-15);
    const Polar<float> alongUf = project(m, Spherical<float>{0.0f, float(theta), 1.0f});
    EXPECT_NEAR(alongUf.r, float(theta + offset), 1e-6f);

    const Polar<double> alongV = project(m, Spherical<double>{kPi / 2, theta, 1.0});
    EXPECT_NEAR(alongV.r, theta, 1e-15);
    EXPECT_NEAR(alongV.phi, kPi / 2, 1e-15);

    // One Newton step removes most of the offset again.
    EXPECT_NEAR(reproject(m, alongU).x, std::sin(theta), 1e-5);
}

TEST(GenericAsymmetricProjectionTest, CentreReprojectsToTheAxisDespiteSingularRadialJacobian)
{
    // At r = 0 the radial Jacobian has no azimuth column; (eps, eps) stands in for it.
    GenericAsymmetricProjection m;
    m.setL(0, 0.02);
    m.setL(1, -0.01);
    m.setM(0, 0.03);
    m.setM(3, 0.01);
    const Point3d<double> axis = reproject(m, Point2d<double>{0.0, 0.0});
    EXPECT_EQ(axis.x, 0.0);
    EXPECT_EQ(axis.y, 0.0);
    EXPECT_EQ(axis.z, 1.0);
    const Point3d<float> axisF = reproject(m, Point2d<float>{0.0f, 0.0f});
    EXPECT_EQ(axisF.x, 0.0f);
    EXPECT_EQ(axisF.y, 0.0f);
    EXPECT_EQ(axisF.z, 1.0f);
    const Spherical<double> angles = reproject(m, Polar<double>{1.0, 0.0});
    EXPECT_EQ(angles.theta, 0.0);
}

TEST(GenericAsymmetricProjectionTest, SingularNewtonSystemFallsBackToTheRadialInverse)
{
    // At phi = 0, r = 0.5 (theta0 = 0.5), l = 0, j = {1, 0, 0}, m_0 = -1 the radial offset's
    // derivative cancels the identity: A = I + J_D·J0^-1 is singular, so no correction is applied.
    GenericAsymmetricProjection m;
    m.setL(0, 0.0);
    m.setJ(0, 1.0);
    m.setJ(1, 0.0);
    m.setJ(2, 0.0);
    m.setM(0, -1.0);
    const GenericRadialSymmetricProjection& radial = m.radSymProjection();

    const Spherical<double> s = reproject(m, Polar<double>{0.0, 0.5});
    const Spherical<double> expected = reproject(radial, Polar<double>{0.0, 0.5});
    EXPECT_EQ(s.phi, expected.phi);
    EXPECT_EQ(s.theta, expected.theta);
    const Spherical<float> sf = reproject(m, Polar<float>{0.0f, 0.5f});
    const Spherical<float> expectedF = reproject(radial, Polar<float>{0.0f, 0.5f});
    EXPECT_EQ(sf.phi, expectedF.phi);
    EXPECT_EQ(sf.theta, expectedF.theta);

    // Just off the singular point the step does correct.
    m.setM(0, -0.9);
    EXPECT_GT(std::abs(reproject(m, Polar<double>{0.0, 0.5}).theta - expected.theta), 0.1);
}

TEST(GenericAsymmetricProjectionTest, UnreachableRadiusGivesNan)
{
    GenericAsymmetricProjection m;
    m.setM(0, 0.01);
    const Point3d<double> ray = reproject(m, Point2d<double>{0.0, 0.0});
    EXPECT_FALSE(std::isnan(ray.z));
    GenericRadialSymmetricProjection zero;
    zero.setK(0, 0.0);
    m.setRadSymProjection(zero);
    const Point3d<double> nanRay = reproject(m, Point2d<double>{0.1, 0.2});
    EXPECT_TRUE(std::isnan(nanRay.x) && std::isnan(nanRay.y) && std::isnan(nanRay.z));
    const Point3d<float> nanRayF = reproject(m, Point2d<float>{0.1f, 0.2f});
    EXPECT_TRUE(std::isnan(nanRayF.x) && std::isnan(nanRayF.y) && std::isnan(nanRayF.z));
}

TEST(GenericAsymmetricProjectionTest, DefaultsAndEquality)
{
    const GenericAsymmetricProjection d;
    EXPECT_EQ(d.numParamsI(), 3u);
    EXPECT_EQ(d.numParamsJ(), 3u);
    EXPECT_EQ(d.numParamsL(), 4u);
    EXPECT_EQ(d.numParamsM(), 4u);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d.i(k), 0.1);
        EXPECT_EQ(d.j(k), 0.1);
    }
    for (std::size_t k = 0; k < 4; ++k) {
        EXPECT_EQ(d.l(k), 0.0);
        EXPECT_EQ(d.m(k), 0.0);
    }
    EXPECT_EQ(d.radSymProjection(), GenericRadialSymmetricProjection());

    GenericAsymmetricProjection other = d;
    EXPECT_EQ(other, d);
    other.setL(3, 1e-9);
    EXPECT_NE(other, d);
    other = d;
    GenericRadialSymmetricProjection sixCoefficients;
    sixCoefficients.setNumParamsK(6);
    other.setRadSymProjection(sixCoefficients);
    EXPECT_NE(other, d);

    GenericAsymmetricProjection nan = d;
    nan.setJ(2, NAN);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

}  // namespace
