#include "calib/generic_radial_symmetric_projection.h"
#include "calib/tests/polynomial_model_checks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

using namespace zb::calib;
using namespace zb::types;
using namespace zb::calib::test;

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

// A start only changes where the search begins: one at the larger root, beyond the turning
// point, one far off and one at the root itself all give the smallest root.
TEST(GenericRadialSymmetricProjectionTest, StartDoesNotChangeTheRoot)
{
    struct Case {
        const char* name;
        std::vector<double> k;
        double r;
        double start;
    };
    const Case cases[] = {
        {"at the larger root", {1, 0, -0.5}, 0.5, 1.0},  {"beyond the turning point", {1, 0, -0.5}, 0.5, 0.9},
        {"far above", {1, -0.05, 0.002}, 1.2, 40.0},     {"far below", {1, -0.05, 0.002}, 1.2, 1e-9},
        {"at the root", {1, -0.05, 0.002}, 1.2, 1.3026}, {"past a flat stretch", {1, -1, 0.3}, 0.3, 2.0},
    };
    for (const Case& c : cases) {
        const GenericRadialSymmetricProjection m = withK(c.k);
        const double want = detail::rootFinderTheta(m, c.r);
        EXPECT_LE(ulps(detail::thetaFrom(m, c.r, c.start), want), 4) << c.name;
        const float wantF = detail::rootFinderTheta(m, float(c.r));
        EXPECT_LE(ulps(detail::thetaFrom(m, float(c.r), c.start), wantF), 1) << c.name;
    }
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

// reproject's angle against the root finder's over a dense table of radii, from a little below 0
// to past the corner of a 180-degree fisheye image (about 1.8), and at extreme radii. Where the
// root finder finds a root, the two agree to 4 ulp in double and 1 ulp in float; the NaN results
// are the same set.
// fastUpTo: up to this radius the fast route must answer every positive radius itself, so that a
// proof too weak to be useful cannot pass for a correct one.
struct DenseCase {
    std::string name;
    std::vector<double> k;
    double fastUpTo;
};

void PrintTo(const DenseCase& c, std::ostream* os)
{
    *os << c.name;
}

class RootAgreementTest : public testing::TestWithParam<DenseCase> {
protected:
    template <typename T>
    void compareOverRadii(std::int64_t maxUlps)
    {
        const DenseCase& c = GetParam();
        const GenericRadialSymmetricProjection m = withK(c.k);
        const int count = 100000;
        const double rMin = -0.05;
        const double rMax = 2.5;
        std::vector<T> radii;
        for (int q = 0; q <= count; ++q) {
            radii.push_back(T(rMin + (rMax - rMin) * q / count));
        }
        for (double r : {0.0, -0.0, 5e-324, 1e-310, 1e-160, 1e-40, 1e-20, 1e200, double(INFINITY), double(NAN)}) {
            radii.push_back(T(r));
        }
        int mismatches = 0;
        for (std::size_t q = 0; q < radii.size() && mismatches < 5; ++q) {
            const T r = radii[q];
            const T got = reproject(m, Polar<T>{T(0.3), r}).theta;
            const T want = detail::rootFinderTheta(m, r);
            const bool agree = std::isnan(want) ? std::isnan(got) : !std::isnan(got) && ulps(got, want) <= maxUlps;
            T fast;
            const bool mustBeFast = r > T(0) && r <= T(c.fastUpTo);
            const bool fastAnswered = detail::fastTheta(m, r, fast);
            if (!agree || (mustBeFast && !fastAnswered)) {
                ++mismatches;
                ADD_FAILURE() << c.name << (sizeof(T) == 4 ? " float" : " double") << " r=" << double(r)
                              << " theta=" << double(got) << " root finder=" << double(want)
                              << " fast route answered=" << fastAnswered;
            }
        }
    }
};

TEST_P(RootAgreementTest, Double)
{
    compareOverRadii<double>(4);
}

TEST_P(RootAgreementTest, Float)
{
    compareOverRadii<float>(1);
}

// An oracle that shares no code with either route, so that the two cannot be wrong together: the
// smallest non-negative root of rho(theta) = r by bisection in long double. Its polynomial is that
// of the significant terms: each coefficient rounded to T, as the overload solves it, without the
// leading ones of at most DBL_EPSILON in magnitude, which OpenCV's root finder leaves out. Running
// maxima of rho over a dense table of [0, kReach] bracket the first angle where rho reaches r; where
// it never does, there is no root (beyond kReach rho of every model of the table only moves
// further from the radii asked for). A coefficient that is not finite, wherever it stands, leaves
// no root.
template <typename T>
class BisectionOracle {
public:
    explicit BisectionOracle(const std::vector<double>& k)
    {
        for (double v : k) {
            m_k.push_back(static_cast<long double>(static_cast<T>(v)));
            m_finite = m_finite && std::isfinite(m_k.back());
        }
        while (m_k.size() > 1 && !(std::fabs(m_k.back()) > std::numeric_limits<double>::epsilon())) {
            m_k.pop_back();
        }
        long double highest = 0;
        for (int j = 0; j <= kSteps; ++j) {
            highest = std::max(highest, rho(angle(j)));
            m_highest.push_back(highest);
        }
    }

    long double rho(long double theta) const
    {
        long double sum = 0;
        long double power = theta;
        for (long double k : m_k) {
            sum += k * power;
            power *= theta * theta;
        }
        return sum;
    }

    // The rounding scale of a root there: how far rho's rounding errors, of order
    // sum |k_i|·theta^(2i+1) in relative terms, move the root, plus the root's own rounding.
    long double rootScale(long double theta) const
    {
        long double terms = 0;
        long double slope = 0;
        long double power = 1;
        for (std::size_t i = 0; i < m_k.size(); ++i) {
            terms += std::fabs(m_k[i]) * power * theta;
            slope += static_cast<long double>(2 * i + 1) * m_k[i] * power;
            power *= theta * theta;
        }
        return theta + terms / std::fabs(slope);
    }

    // For r > 0; NaN where rho stays below r up to kReach.
    long double theta(long double r) const
    {
        const long double nan = std::numeric_limits<long double>::quiet_NaN();
        if (!m_finite) {
            return nan;
        }
        const auto reached = std::lower_bound(m_highest.begin(), m_highest.end(), r);
        if (reached == m_highest.end()) {
            return nan;
        }
        // rho(lo) < r <= rho(hi), and rho < r at every earlier angle of the table.
        const int j = static_cast<int>(reached - m_highest.begin());
        long double lo = angle(j - 1);
        long double hi = angle(j);
        for (int it = 0; it < 200; ++it) {
            const long double mid = 0.5L * (lo + hi);
            if (mid <= lo || mid >= hi) {
                break;
            }
            (rho(mid) < r ? lo : hi) = mid;
        }
        return hi;
    }

private:
    static constexpr int kSteps = 1 << 18;
    static constexpr long double kReach = 20;
    static long double angle(int j) { return kReach * j / kSteps; }

    std::vector<long double> m_k;
    bool m_finite = true;
    std::vector<long double> m_highest;
};

// reproject against the oracle over a dense table of radii up to past the corner of a 180-degree
// fisheye image: within 8·eps·rootScale of the oracle's root, NaN where it has none.
template <typename T>
void compareWithOracle(const DenseCase& c)
{
    const GenericRadialSymmetricProjection m = withK(c.k);
    const BisectionOracle<T> oracle(c.k);
    const long double eps = std::numeric_limits<T>::epsilon();
    std::vector<T> radii;
    const int count = 20000;
    for (int q = 1; q <= count; ++q) {
        radii.push_back(T(2.5 * q / count));
    }
    radii.push_back(T(1e-30));
    radii.push_back(T(1e-20));
    int mismatches = 0;
    for (std::size_t q = 0; q < radii.size() && mismatches < 5; ++q) {
        const T r = radii[q];
        const T got = reproject(m, Polar<T>{T(0.3), r}).theta;
        const long double want = oracle.theta(r);
        const bool agree = std::isnan(want)
                               ? std::isnan(got)
                               : std::fabs(static_cast<long double>(got) - want) <= 8 * eps * oracle.rootScale(want);
        if (!agree) {
            ++mismatches;
            ADD_FAILURE() << c.name << (sizeof(T) == 4 ? " float" : " double") << " r=" << double(r)
                          << " theta=" << double(got) << " oracle=" << double(want);
        }
    }
}

TEST_P(RootAgreementTest, DoubleAgainstBisection)
{
    compareWithOracle<double>(GetParam());
}

TEST_P(RootAgreementTest, FloatAgainstBisection)
{
    compareWithOracle<float>(GetParam());
}

const double kNever = -1.0;

std::vector<DenseCase> denseCases()
{
    return {
        {"default", {1, 0, 0, 0, 0}, 2.5},
        {"fisheye", {1, -0.05, 0.002, 0, 0}, 2.5},
        {"trailingZeros", {1, -0.05, 0.002, 0, 0, 0, 0}, 2.5},
        {"twoCoefficients", {0.8, 0.01}, 2.5},
        {"alternatingSigns", {1, -0.1, 0.02, -0.003, 0.0002}, 1.55},
        {"k0BelowOne", {0.95, -0.06, 0.004, -0.0002}, 1.6},
        {"sevenCoefficients", {1.02, 0.03, -0.01, 0.001, -0.00005, 0.000002, -0.0000001}, 2.5},
        {"smallTopCoefficient", {1, 0, 0, 0, 1e-12}, 2.5},
        // Turning points inside the image: rho rises to a maximum, then falls (and may rise again).
        {"twoRoots", {1, 0, -0.5}, 0.6},
        {"cubicTurning", {1, -0.2}, 0.75},
        {"strongTurning", {1.0, -0.18, 0.012, -0.0004, 0.00001, -1e-7}, 0.9},
        {"wavy", {1, -1, 0.3}, 0.35},
        // Answered without solving, or left to the root finder whole.
        {"allZero", {0, 0, 0, 0, 0}, 2.5},
        {"noCoefficients", {}, 2.5},
        {"negativeK0", {-1, 0.1}, kNever},
        {"nanCoefficient", {1, NAN, 0.002}, kNever},
        {"nanTopCoefficient", {1, -0.05, NAN}, kNever},
        {"infiniteCoefficient", {1, -0.05, INFINITY}, kNever},
        // Leading coefficients of at most DBL_EPSILON, which the root finder leaves out: the angle
        // is that of the terms below them, and the fast route gives it.
        {"negligibleTopCoefficient", {1, 0, 1e-20}, 2.5},
        {"negligibleTopOfFisheye", {1, -0.05, 0.002, 0, 1e-17}, 2.5},
        {"negligibleNegativeTop", {1, -0.05, 0.002, 0, -1e-20}, 2.5},
        {"tinyTop", {1, -0.05, 0.002, 0, 1e-300}, 2.5},
        {"subnormalTop", {1, -0.05, 0.002, 0, 5e-324}, 2.5},
        {"negligibleTopOfTwenty", {1, -0.05, 0.002, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1e-17}, 2.5},
    };
}

INSTANTIATE_TEST_SUITE_P(Calibrations, RootAgreementTest, testing::ValuesIn(denseCases()),
                         [](const testing::TestParamInfo<DenseCase>& info) { return info.param.name; });

// The models of the table above, and for project alone coefficients so large that Horner's scheme
// overflows where the pow form does not: at theta = 0.5, k = {1.5e308, 1.5e308} gives the finite
// rho = 9.375e307.
std::vector<DenseCase> projectCases()
{
    std::vector<DenseCase> cases = denseCases();
    cases.push_back({"hornerOverflows", {1.5e308, 1.5e308}, kNever});
    return cases;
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

// Over a dense table of angles from slightly negative to past the backward axis, and at extremes:
// rho is within n·eps·sum |k_i|·theta^(2i+1) of the pow form in double, and the pow form bit for
// bit in float; results that are not finite are the pow form's.
TEST(GenericRadialSymmetricProjectionTest, RhoAgreesWithThePowForm)
{
    std::vector<double> angles;
    for (int q = 0; q <= 200000; ++q) {
        angles.push_back(-0.1 + 3.4 * q / 200000);
    }
    for (double theta : {0.0, -0.0, 1e-300, 1e3, 1e100, double(INFINITY), double(NAN)}) {
        angles.push_back(theta);
    }
    for (const DenseCase& c : projectCases()) {
        const GenericRadialSymmetricProjection m = withK(c.k);
        const double bound = double(c.k.size()) * std::numeric_limits<double>::epsilon();
        int failures = 0;
        for (std::size_t q = 0; q < angles.size() && failures < 5; ++q) {
            const double theta = angles[q];
            const double got = project(m, Spherical<double>{0.4, theta, 1.0}).r;
            const double want = rhoByPow(m, theta);
            const bool ok =
                std::isfinite(want) ? std::abs(got - want) <= bound * absoluteTerms(m, theta) : sameBits(got, want);
            const float thetaF = float(theta);
            const float gotF = project(m, Spherical<float>{0.4f, thetaF, 1.0f}).r;
            const float wantF = rhoByPow(m, thetaF);
            if (!ok || !sameBits(gotF, wantF)) {
                ++failures;
                ADD_FAILURE() << c.name << " theta=" << theta << " rho=" << got << " pow form=" << want
                              << " float rho=" << gotF << " float pow form=" << wantF;
            }
        }
    }
}

// project of a point against the angular form composed with the azimuth by atan2 and its cos and
// sin: each coordinate within (n·sum |k_i|·theta^(2i+1) + 3·|rho|)·eps, NaN where that is NaN.
template <typename T>
void expectCartesianProjectAgrees(const DenseCase& c)
{
    const GenericRadialSymmetricProjection m = withK(c.k);
    const double eps = std::numeric_limits<T>::epsilon();
    auto byAngles = [&](const Point3d<T>& p) {
        const T phi = std::atan2(p.y, p.x);
        const T theta = std::atan2(std::sqrt(p.x * p.x + p.y * p.y), p.z);
        const T rho = rhoByPow(m, theta);
        return Point2d<T>{std::cos(phi) * rho, std::sin(phi) * rho};
    };
    std::vector<Point3d<T>> points;
    const double pi = 3.14159265358979323846;
    for (int a = 0; a <= 720; ++a) {
        for (int b = 0; b <= 720; ++b) {
            const double theta = pi * a / 720;
            const double phi = -pi + 2 * pi * b / 720;
            const double length = 1.0 + b % 3;  // the length of the point does not matter
            points.push_back({T(length * std::sin(theta) * std::cos(phi)), T(length * std::sin(theta) * std::sin(phi)),
                              T(length * std::cos(theta))});
        }
    }
    // Just off the axis, and huge coordinates whose squares overflow.
    points.push_back({T(1e-30), T(-2e-30), T(1)});
    points.push_back({T(3e-20), T(0), T(-1)});
    points.push_back({std::numeric_limits<T>::max(), T(1), T(1)});
    int failures = 0;
    for (std::size_t q = 0; q < points.size() && failures < 5; ++q) {
        const Point3d<T>& p = points[q];
        const Point2d<T> got = project(m, p);
        const Point2d<T> want = byAngles(p);
        const double theta = std::atan2(std::sqrt(double(p.x) * p.x + double(p.y) * p.y), double(p.z));
        const double bound =
            (double(c.k.size()) * absoluteTerms(m, theta) + 3 * std::abs(double(want.x + want.y))) * eps;
        const bool near = std::abs(double(got.x) - want.x) <= bound && std::abs(double(got.y) - want.y) <= bound;
        if (!near && !(sameBits(got.x, want.x) && sameBits(got.y, want.y))) {
            ++failures;
            ADD_FAILURE() << c.name << " point " << p.x << ", " << p.y << ", " << p.z << ": " << got.x << ", " << got.y
                          << " by angles " << want.x << ", " << want.y;
        }
    }
    // On the axis the azimuth is atan2's: the zeros' signs pick the direction of rho(0) or rho(pi).
    for (T x : {T(0), -T(0)}) {
        for (T y : {T(0), -T(0)}) {
            for (T z : {T(1), T(-1)}) {
                const Point2d<T> got = project(m, Point3d<T>{x, y, z});
                const T phi = std::atan2(y, x);
                const T rho = project(m, Spherical<T>{phi, std::atan2(T(0), z), T(1)}).r;
                EXPECT_TRUE(sameBits(got.x, std::cos(phi) * rho) && sameBits(got.y, std::sin(phi) * rho))
                    << c.name << " axis point " << x << ", " << y << ", " << z;
            }
        }
    }
}

TEST(GenericRadialSymmetricProjectionTest, CartesianProjectAgreesWithTheAngularForm)
{
    for (const DenseCase& c : projectCases()) {
        // Where rho is infinite, its sign near the image axes follows the trigonometric form's
        // rounding residue there, not the side of the axis the point is on: so with an infinite
        // coefficient, and in float with coefficients that round to infinity there.
        if (c.name == "infiniteCoefficient") {
            continue;
        }
        expectCartesianProjectAgrees<double>(c);
        if (c.name != "hornerOverflows") {
            expectCartesianProjectAgrees<float>(c);
        }
    }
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
