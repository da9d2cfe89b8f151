/*
 * Tests project and reproject of a radial polynomial with radial and tangential offsets, for
 * angles and Cartesian points in both precisions. Hand-built models come first: vanishing offsets,
 * an offset with a closed form, a singular Newton system and radii without an angle. A table of
 * dense cases then feeds two sweeps, one holding reproject to the root finder route, the other
 * holding project to formulas rebuilt here with pow. The sweeps stop after a few failures, so one
 * broken model does not flood the log.
 */
#include "calib/generic_asymmetric_projection.h"
#include "calib/projection_conversions.h"
#include "calib/tests/polynomial_model_checks.h"
#include "calib/tests/sample_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace zb::calib;
using namespace zb::types;
using namespace zb::calib::test;
using zb::calib::samples::fisheyeRadial;

const double kPi = 3.14159265358979323846;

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

// Compares the model with its own radial part for angles and for points, forwards and back. As the
// offset is zero, the tolerance covers just the rounding of the model's extra steps.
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
            // At theta = 0 the radius is 0, and an azimuth read back from the image centre no
            // longer carries phi, so it is compared off the centre.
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
    // The j polynomial times m_0: 0.08 + 0.0512 + 0.032768 = 0.163968, times 0.01 gives
    // 0.00163968. At phi = 0 the cosine is 1, so the image point lies at x = 0.80163968.
    const double offset = (theta * 0.1 + std::pow(theta, 3) * 0.1 + std::pow(theta, 5) * 0.1) * 0.01;

    const Point2d<double> alongU = project(m, Point3d<double>{std::sin(theta), 0.0, std::cos(theta)});
    EXPECT_NEAR(alongU.x, theta + offset, 1e-15);
    EXPECT_NEAR(alongU.y, 0.0, 1e-15);
    const Polar<float> alongUf = project(m, Spherical<float>{0.0f, float(theta), 1.0f});
    EXPECT_NEAR(alongUf.r, float(theta + offset), 1e-6f);

    // At phi = pi / 2 the cosine is 0, so the same model must give the plain radial result; taking
    // m_0 for the sine coefficient would show up here.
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
    // The offsets are zero at theta = 0, but their theta derivative is not: it is the default 0.1
    // of i_0 or j_0 times the Fourier sum. Nonzero l and m therefore keep the Jacobian in play
    // while the angle must still come out as exactly 0.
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
    // The radial offset becomes -theta·cos(phi). At phi = 0 its slope is -1 against the radial
    // slope 1, so the radial entry of A is 1 - 1 = 0. j_1 and j_2 have to be cleared: their
    // default 0.1 would change the slope to about -1.106 and make A invertible.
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
    // The radial entry of A is now 1 - 0.9 = 0.1 and can be inverted. A change above 0.1 is far
    // beyond rounding, so it shows that a correction was applied.
    EXPECT_GT(std::abs(reproject(m, Polar<double>{0.0, 0.5}).theta - expected.theta), 0.1);
}

TEST(GenericAsymmetricProjectionTest, UnreachableRadiusGivesNan)
{
    GenericAsymmetricProjection m;
    m.setM(0, 0.01);
    const Point3d<double> ray = reproject(m, Point2d<double>{0.0, 0.0});
    EXPECT_FALSE(std::isnan(ray.z));
    GenericRadialSymmetricProjection zero;
    // The default radial coefficients are {1, 0, 0, 0, 0}, so this makes rho = 0 at every angle,
    // and the radius of (0.1, 0.2), about 0.224, is never reached.
    zero.setK(0, 0.0);
    m.setRadSymProjection(zero);
    const Point3d<double> nanRay = reproject(m, Point2d<double>{0.1, 0.2});
    EXPECT_TRUE(std::isnan(nanRay.x) && std::isnan(nanRay.y) && std::isnan(nanRay.z));
    const Point3d<float> nanRayF = reproject(m, Point2d<float>{0.1f, 0.2f});
    EXPECT_TRUE(std::isnan(nanRayF.x) && std::isnan(nanRayF.y) && std::isnan(nanRayF.z));
}

// A radial coefficient that the root finder leaves out as negligible changes no ray: across the
// image of a 180-degree lens, in both precisions, the model reprojects as it does with a zero there,
// to 16·eps plus that coefficient's share of the radial slope in the Newton step (which keeps it).
template <typename T>
void expectNegligibleTopChangesNoRay(double top, std::size_t count)
{
    GenericAsymmetricProjection with = samples::fisheyeAsymmetric();
    GenericRadialSymmetricProjection radial = fisheyeRadial();
    radial.setNumParamsK(count);
    GenericAsymmetricProjection without = with;
    // This model must take its radial part before setK writes the top coefficient; afterwards both
    // models would have it and the comparison would test nothing.
    without.setRadSymProjection(radial);
    radial.setK(count - 1, top);
    with.setRadSymProjection(radial);
    int failures = 0;
    for (int q = 1; q <= 400 && failures < 3; ++q) {
        const double r = 1.4 * q / 400;
        const double phi = -kPi + 2 * kPi * q / 400;
        const Point2d<T> point{T(r * std::cos(phi)), T(r * std::sin(phi))};
        const Point3d<T> got = reproject(with, point);
        const Point3d<T> want = reproject(without, point);
        const double theta = std::acos(double(want.z));
        // The slope of top·theta^(2·count - 1). At theta = 1.4 a top of 1e-17 gives 9·1e-17·1.4^8
        // = 1.3e-15 for count 5, below 16·eps in double, but about 1.4e-10 for count 20, where it
        // makes up nearly the whole bound.
        const double share = double(2 * count - 1) * std::abs(top) * std::pow(theta, double(2 * count - 2));
        const double bound = 16 * std::numeric_limits<T>::epsilon() + share;
        // Written as a negated <= so that a NaN coordinate, for which the comparison is false,
        // counts as a failure.
        if (!(std::abs(double(got.x) - want.x) <= bound && std::abs(double(got.y) - want.y) <= bound &&
              std::abs(double(got.z) - want.z) <= bound)) {
            ++failures;
            ADD_FAILURE() << "top " << top << " of " << count << (sizeof(T) == 4 ? " float" : " double") << " r=" << r
                          << ": " << got.x << ", " << got.y << ", " << got.z << " without it " << want.x << ", "
                          << want.y << ", " << want.z;
        }
    }
}

TEST(GenericAsymmetricProjectionTest, NegligibleTopRadialCoefficientChangesNoRay)
{
    // The magnitudes all lie below DBL_EPSILON, about 2.2e-16, down to the smallest subnormal
    // double. Count 20 raises the top power to theta^39.
    const struct {
        double top;
        std::size_t count;
    } cases[] = {{1e-17, 5}, {-1e-20, 5}, {1e-300, 5}, {5e-324, 5}, {1e-17, 20}};
    for (const auto& c : cases) {
        expectNegligibleTopChangesNoRay<double>(c.top, c.count);
        expectNegligibleTopChangesNoRay<float>(c.top, c.count);
    }
}

// One calibration for the dense sweeps. The length of k sets the number of radial coefficients,
// zeros included; the other arrays match the model's three i and j and four l and m.
struct DenseCase {
    std::string name;
    std::vector<double> k;
    double i[3];
    double j[3];
    double l[4];
    double m[4];

    GenericAsymmetricProjection model() const
    {
        GenericAsymmetricProjection a;
        a.setRadSymProjection(withK(k));
        for (std::size_t q = 0; q < 3; ++q) {
            a.setI(q, i[q]);
            a.setJ(q, j[q]);
        }
        for (std::size_t q = 0; q < 4; ++q) {
            a.setL(q, l[q]);
            a.setM(q, m[q]);
        }
        return a;
    }
};

void PrintTo(const DenseCase& c, std::ostream* os)
{
    *os << c.name;
}

// Used by both dense sweeps. The names also become suffixes of test names, so GoogleTest needs
// them unique and free of spaces and punctuation.
std::vector<DenseCase> denseCases()
{
    // Here rho(pi / 2) = 1.571 - 0.194 + 0.019 = 1.396, so the radii up to 2.0 in the reproject
    // sweep run well past the 90-degree circle.
    const std::vector<double> fisheye{1, -0.05, 0.002, 0, 0};
    return {
        {"smallOffsets", fisheye, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.01, 0, 0, 0}, {0.01, 0, 0, 0}},
        {"everyTerm",
         fisheye,
         {0.2, -0.05, 0.01},
         {0.15, 0.02, -0.01},
         {0.02, -0.01, 0.005, 0.003},
         {0.03, 0.01, -0.02, 0.01}},
        {"sevenRadialCoefficients",
         {1.02, 0.03, -0.01, 0.001, -0.00005, 0.000002, -0.0000001},
         {0.1, 0.1, 0.1},
         {0.1, 0.1, 0.1},
         {0.01, 0.005, 0, 0},
         {0.01, 0, 0.005, 0}},
        // rho turns at 0.636 inside the image: radii beyond have no angle.
        {"radialTurning", {1, 0, -0.5}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.01, 0, 0, 0}, {0.01, 0, 0, 0}},
        {"noOffsets", {1, 0, 0, 0, 0}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {"nanOffset", fisheye, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.01, NAN, 0, 0}, {0.01, 0, 0, 0}},
        {"radialAllZero", {0, 0, 0, 0, 0}, {0.1, 0.1, 0.1}, {0.1, 0.1, 0.1}, {0.01, 0, 0, 0}, {0.01, 0, 0, 0}},
    };
}

// reproject against the route with the root finder for both radial inverses, over 100,000 image
// points from the centre to past the corner of a 180-degree fisheye image, at azimuths spread
// round the circle. The angular form: theta within 8 ulp in double and 1 in float, phi within
// 16·eps. The Cartesian form takes the azimuth from the coordinates instead of atan2: its ray is
// within 8·eps·(1 + r / rho'(theta)) of the ray the angular form gives, the factor being how much
// the inverse magnifies a change of the image point. NaN results are the same set in both.
class AsymmetricReprojectAgreementTest : public testing::TestWithParam<DenseCase> {
protected:
    template <typename T>
    void compare(std::int64_t thetaUlps)
    {
        const DenseCase& c = GetParam();
        const GenericAsymmetricProjection m = c.model();
        const double eps = std::numeric_limits<T>::epsilon();
        const int count = 100000;
        // Golden-angle steps put neighbouring radii at widely different azimuths, so one loop
        // covers radius and direction without a grid.
        const double golden = 2.399963229728653;  // radians between successive azimuths
        int failures = 0;
        for (int q = 0; q <= count && failures < 5; ++q) {
            const double r = -0.05 + 2.05 * q / count;
            const double phi = std::remainder(q * golden, 2 * 3.14159265358979323846);
            const Polar<T> polar{T(phi), T(r)};
            const Spherical<T> got = reproject(m, polar);
            const Spherical<T> want = detail::reprojectByRootFinder(m, polar);
            const bool angularOk = std::isnan(want.theta)
                                       ? std::isnan(got.theta)
                                       : !std::isnan(got.theta) && ulps(got.theta, want.theta) <= thetaUlps &&
                                             std::abs(double(got.phi) - want.phi) <= 16 * eps && got.r == want.r;
            bool rayOk = true;
            // Cartesian coordinates cannot carry a negative radius: the point would read back with
            // a positive one at the opposite azimuth. The first 2440 radii are negative and are
            // therefore compared in the angular form alone.
            if (r >= 0) {
                const Point2d<T> point = conversions::polarToImage(polar);
                const Point3d<T> ray = reproject(m, point);
                // The reference starts from the rounded point, not from polar, so both routes
                // invert the same image point and the rounding of polarToImage stays out of the
                // bound.
                const Spherical<T> s = detail::reprojectByRootFinder(m, conversions::imageToPolar(point));
                const Point3d<T> wantRay = conversions::sphericalToCartesian(s);
                if (std::isnan(s.theta)) {
                    rayOk = std::isnan(ray.x) && std::isnan(ray.y) && std::isnan(ray.z);
                } else {
                    double slope = 0;
                    for (std::size_t k = 0; k < c.k.size(); ++k) {
                        // Sums rho'(theta) of the radial part, offsets left out. For the fisheye
                        // coefficients at theta = 1 it is 1 - 0.15 + 0.01 = 0.86.
                        slope += double(2 * k + 1) * c.k[k] * std::pow(double(s.theta), double(2 * k));
                    }
                    // With slope 0.86 and r = 0.952 this is 8·eps·2.107, about 17·eps. Towards a
                    // turning point the slope goes to 0 and the bound grows without limit, because
                    // a tiny change of radius there moves the angle a lot.
                    const double bound = 8 * eps * (1 + r / std::abs(slope));
                    rayOk = std::abs(double(ray.x) - wantRay.x) <= bound &&
                            std::abs(double(ray.y) - wantRay.y) <= bound &&
                            std::abs(double(ray.z) - wantRay.z) <= bound;
                }
            }
            if (!angularOk || !rayOk) {
                ++failures;
                ADD_FAILURE() << c.name << (sizeof(T) == 4 ? " float" : " double") << " r=" << r << " phi=" << phi
                              << ": angles " << got.phi << ", " << got.theta << " root finder route " << want.phi
                              << ", " << want.theta << (rayOk ? "" : "; the ray differs");
            }
        }
    }
};

TEST_P(AsymmetricReprojectAgreementTest, Double)
{
    compare<double>(8);
}

TEST_P(AsymmetricReprojectAgreementTest, Float)
{
    compare<float>(1);
}

INSTANTIATE_TEST_SUITE_P(Calibrations, AsymmetricReprojectAgreementTest, testing::ValuesIn(denseCases()),
                         [](const testing::TestParamInfo<DenseCase>& info) { return info.param.name; });

// project the way its formulas give it: pow terms, the azimuth's trigonometric values, and for a
// point the round trip through the angular form.
template <typename T>
Polar<T> projectByPow(const GenericAsymmetricProjection& m, const Spherical<T>& s)
{
    const T rho = rhoByPow(m.radSymProjection(), s.theta);
    const T c = std::cos(s.phi);
    const T sn = std::sin(s.phi);
    const T c2 = std::cos(s.phi + s.phi);
    const T s2 = std::sin(s.phi + s.phi);
    const double theta = s.theta;
    auto poly = [&](double a0, double a1, double a2) {
        return a0 * std::pow(theta, 1.0) + a1 * std::pow(theta, 3.0) + a2 * std::pow(theta, 5.0);
    };
    auto fourier = [&](double b0, double b1, double b2, double b3) {
        return b0 * double(c) + b1 * double(sn) + b2 * double(c2) + b3 * double(s2);
    };
    // The radial offset pairs j with m, the tangential one i with l. The products are formed in
    // double even for float, from trigonometric values computed in T.
    const double dr = poly(m.j(0), m.j(1), m.j(2)) * fourier(m.m(0), m.m(1), m.m(2), m.m(3));
    const double dt = poly(m.i(0), m.i(1), m.i(2)) * fourier(m.l(0), m.l(1), m.l(2), m.l(3));
    // Rotates the offset from the radial and tangential directions at phi into image axes. At phi
    // = pi / 2, dr moves the point along v and dt along -u.
    const T u = T(double(rho * c) + (dr * double(c) - dt * double(sn)));
    const T v = T(double(rho * sn) + (dr * double(sn) + dt * double(c)));
    // The returned radius is a length, so a negative rho turns the azimuth by half a circle: k =
    // {1, 0, -0.5} at theta = 1.5 gives rho = 1.5 - 3.797 = -2.297, which comes back, offsets
    // aside, as r = 2.297 on the opposite side.
    return {std::atan2(v, u), std::sqrt(v * v + u * u)};
}

// Over a dense table of directions: both forms of project within 16·eps·(r + sum |k_i|·theta^(2i+1))
// of their formulas (whose round trip through the angles of the image point is the larger part of
// that), and bit for bit on the optical axis, where the Cartesian form keeps that round trip.
template <typename T>
void expectProjectAgrees(const DenseCase& c)
{
    const GenericAsymmetricProjection m = c.model();
    const double eps = std::numeric_limits<T>::epsilon();
    const double pi = 3.14159265358979323846;
    int failures = 0;
    for (int a = 0; a <= 400 && failures < 5; ++a) {
        for (int b = 0; b <= 400 && failures < 5; ++b) {
            const double theta = 2.2 * a / 400;
            const double phi = -pi + 2 * pi * b / 400;
            const Spherical<T> s{T(phi), T(theta), T(1)};
            const Polar<T> got = project(m, s);
            const Polar<T> want = projectByPow(m, s);
            // The radius alone would be too tight where terms cancel: k = {1, 0, -0.5} at theta =
            // 1.189 gives rho near 0, while its terms, and with them the rounding errors, add up
            // to 2.378.
            const double bound =
                16 * eps * (std::abs(double(want.r)) + absoluteTerms(m.radSymProjection(), double(s.theta)));
            // sameBits accepts matching NaN results, whose difference passes no bound. The azimuth
            // error is scaled by r to an arc length in the image and skipped where r is 0 or NaN,
            // since the azimuth has no meaning there.
            const bool angularOk =
                (std::abs(double(got.r) - want.r) <= bound || sameBits(got.r, want.r)) &&
                (want.r == 0 || std::isnan(want.r) || std::abs(double(got.phi) - want.phi) * want.r <= bound);
            const Point3d<T> p = conversions::sphericalToCartesian(s);
            const Point2d<T> gotPoint = project(m, p);
            // Uses the angles read back from p instead of s, so the formula sees the same rounded
            // direction as project.
            const Polar<T> wantPolar = projectByPow(m, conversions::cartesianToSpherical(p));
            const Point2d<T> wantPoint = conversions::polarToImage(wantPolar);
            const bool pointOk = (std::abs(double(gotPoint.x) - wantPoint.x) <= bound &&
                                  std::abs(double(gotPoint.y) - wantPoint.y) <= bound) ||
                                 (sameBits(gotPoint.x, wantPoint.x) && sameBits(gotPoint.y, wantPoint.y));
            if (!angularOk || !pointOk) {
                ++failures;
                ADD_FAILURE() << c.name << (sizeof(T) == 4 ? " float" : " double") << " theta=" << theta
                              << " phi=" << phi << ": " << got.phi << ", " << got.r << " by formula " << want.phi
                              << ", " << want.r << "; point " << gotPoint.x << ", " << gotPoint.y << " by formula "
                              << wantPoint.x << ", " << wantPoint.y;
            }
        }
    }
    // On the axis atan2 takes the azimuth from the signs of the zeros: x = -0, y = +0 gives pi
    // where x = y = +0 gives 0. sameBits also tells -0 from +0, which a plain == would not.
    for (T x : {T(0), -T(0)}) {
        for (T y : {T(0), -T(0)}) {
            for (T z : {T(1), T(-1)}) {
                const Point3d<T> p{x, y, z};
                const Point2d<T> got = project(m, p);
                const Point2d<T> want = conversions::polarToImage(project(m, conversions::cartesianToSpherical(p)));
                EXPECT_TRUE(sameBits(got.x, want.x) && sameBits(got.y, want.y))
                    << c.name << " axis point " << x << ", " << y << ", " << z;
            }
        }
    }
}

TEST(GenericAsymmetricProjectionTest, ProjectAgreesWithItsFormulas)
{
    for (const DenseCase& c : denseCases()) {
        expectProjectAgrees<double>(c);
        expectProjectAgrees<float>(c);
    }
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
    // Growing from five to six coefficients adds a zero, so both models project alike; they still
    // compare unequal, because the count is part of equality.
    GenericRadialSymmetricProjection sixCoefficients;
    sixCoefficients.setNumParamsK(6);
    other.setRadSymProjection(sixCoefficients);
    EXPECT_NE(other, d);

    // NaN equals nothing, itself included, so a model holding one differs even from itself, and !=
    // must stay the negation of ==.
    GenericAsymmetricProjection nan = d;
    nan.setJ(2, NAN);
    EXPECT_FALSE(nan == nan);
    EXPECT_TRUE(nan != nan);
}

}  // namespace
