#include "calib/generic_radial_symmetric_projection.h"

#include "calib/lanes.h"
#include "calib/model_blocks.h"
#include "calib/projection_conversions.h"

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

template <typename T>
struct CvDepth;
template <>
struct CvDepth<float> {
    static constexpr int value = CV_32F;
};
template <>
struct CvDepth<double> {
    static constexpr int value = CV_64F;
};

// rho(theta) as the sum of pow terms, k_0·theta first; the float overload keeps rho as a float
// running sum, rounded after every addition. What the faster forms below are measured against, and
// what they give where they would overflow.
template <typename T>
T oddPolynomialByPow(const GenericRadialSymmetricProjection& model, T theta)
{
    T rho = T(0);
    for (std::size_t i = 0; i < model.numParamsK(); ++i) {
        rho = static_cast<T>(static_cast<double>(rho) +
                             std::pow(static_cast<double>(theta), static_cast<double>(2 * i + 1)) * model.k(i));
    }
    return rho;
}

// In double, Horner's scheme in theta^2: within n·eps·sum |k_i|·theta^(2i+1) of the pow form (a few
// ulp of rho where the terms do not cancel). The pow form stays where it differs in kind: beyond
// |theta| = 4, where its powers may overflow (and an overflow times a zero coefficient gives NaN),
// and wherever Horner's result is not finite (a coefficient that is not).
double oddPolynomial(const GenericRadialSymmetricProjection& model, double theta)
{
    const std::size_t n = model.numParamsK();
    if (n == 0) {
        return 0.0;
    }
    if (!(std::abs(theta) <= 4.0) || n > 256) {
        return oddPolynomialByPow(model, theta);
    }
    // Zeros at the top change nothing: p·t + 0 with p = 0 stays 0 up to the first coefficient.
    std::size_t top = n - 1;
    while (top > 0 && model.k(top) == 0.0) {
        --top;
    }
    const double t = theta * theta;
    double p = model.k(top);
    for (std::size_t i = top; i-- > 0;) {
        p = p * t + model.k(i);
    }
    // 0 + ...: a zero theta gives +0, as the pow form's running sum does.
    const double rho = 0.0 + p * theta;
    return std::isfinite(rho) ? rho : oddPolynomialByPow(model, theta);
}

// In float, the float running sum of the pow form with its terms theta^(2i+1)·k_i formed in
// double from running powers of theta instead of pow. theta and theta^2 are exact in double, and
// each further power is within a few ulp of double of pow's, so the rounded sum is pow's bit for
// bit except where a double sum lies that close to a float rounding boundary.
float oddPolynomial(const GenericRadialSymmetricProjection& model, float theta)
{
    const double x = static_cast<double>(theta);
    const double t = x * x;
    double power = x;
    float rho = 0.0f;
    for (std::size_t i = 0; i < model.numParamsK(); ++i) {
        rho = static_cast<float>(static_cast<double>(rho) + power * model.k(i));
        power *= t;
    }
    return rho;
}

// How many of the first m coefficients, k_0 on, the root finder solves for in T: it leaves out
// leading ones of at most DBL_EPSILON in magnitude, as the row of T holds them, down to k_0, which
// it always keeps, and reports the slots of the roots it did not solve for as zeros. For a lens,
// whose first coefficient is near 1, the roots that such terms add lie far beyond any image.
template <typename T>
std::size_t solvedCoefficients(const GenericRadialSymmetricProjection& model, std::size_t m)
{
    while (m > 1 &&
           !(std::abs(static_cast<double>(static_cast<T>(model.k(m - 1)))) > std::numeric_limits<double>::epsilon())) {
        --m;
    }
    return m;
}

// The root finder's answer, which defines reproject: the smallest non-negative real root of
// rho(theta) - r among the roots of the polynomial's true degree that the root finder filled in, or
// NaN.
template <typename T>
T thetaByRootFinder(const GenericRadialSymmetricProjection& model, T r)
{
    const std::size_t n = model.numParamsK();
    T theta = std::numeric_limits<T>::quiet_NaN();
    if (n == 0) {
        return theta;
    }
    // A NaN coefficient leaves no polynomial to solve, wherever it stands: the root finder would
    // take one at the top for negligible and answer for the terms below it.
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(model.k(i))) {
            return theta;
        }
    }

    // Small models (the usual five coefficients) solve on the stack; the matrices are views.
    constexpr std::size_t kInline = 16;
    std::array<T, 2 * kInline> coeffStack;
    std::array<T, 4 * kInline> rootStack;
    std::vector<T> coeffHeap;
    std::vector<T> rootHeap;
    T* coeffData = coeffStack.data();
    T* rootData = rootStack.data();
    if (n > kInline) {
        coeffHeap.resize(2 * n);
        rootHeap.resize(2 * (2 * n - 1));
        coeffData = coeffHeap.data();
        rootData = rootHeap.data();
    }
    const int numCoeffs = static_cast<int>(2 * n);
    const int numRoots = numCoeffs - 1;
    cv::Mat coeffs(1, numCoeffs, CvDepth<T>::value, coeffData);
    cv::Mat roots(numRoots, 1, CV_MAKETYPE(CvDepth<T>::value, 2), rootData);
    coeffs.setTo(cv::Scalar::all(0));

    // Only the first d roots belong to the polynomial's true degree; the root finder reports
    // leftovers for vanishing leading coefficients that must never be picked.
    std::size_t d = 0;
    for (std::size_t i = 0; i < n; ++i) {
        coeffs.at<T>(0, static_cast<int>(2 * i + 1)) = static_cast<T>(model.k(i));
        if (model.k(i) != 0.0) {
            d = 2 * i + 1;
        }
    }
    coeffs.at<T>(0, 0) = T(0) - r;

    cv::solvePoly(coeffs, roots, 300);

    // A slot beyond the degree it solved holds no root, however well it passes for one.
    d = std::min(d, 2 * solvedCoefficients<T>(model, n) - 1);
    const T eps = std::numeric_limits<T>::epsilon();
    for (std::size_t q = 0; q < d && q < static_cast<std::size_t>(roots.rows); ++q) {
        const cv::Vec<T, 2>& root = roots.at<cv::Vec<T, 2>>(static_cast<int>(q));
        if (std::abs(root[1]) < eps && root[0] >= T(0)) {
            if (std::isnan(theta) || root[0] < theta) {
                theta = root[0];
            }
        }
    }
    return theta;
}

// Halley's method on rho(theta) = r, for models whose answer it can prove to be the root finder's.
//
// The polynomial is the one the root finder solves: the coefficients rounded to T, then worked on
// in double. The iteration starts from the inverse series of rho, keeps a bracket [lo, hi] of the
// root and bisects whenever a step would leave it. The root it lands on is the smallest
// non-negative one when rho' > 0 on [0, theta]: rho then rises strictly from rho(0) = 0, so it
// meets r once. That is shown with the Bernstein coefficients of rho' as a polynomial in theta^2
// over [0, theta^2]: rho' is at least the smallest of them.
//
// The coefficients are those the root finder solves for (solvedCoefficients): leading ones it leaves
// out are left out here too. Every other case goes to the root finder: more than
// kMaxFastCoefficients of them, one that is not finite, k_0 <= 0, r <= 0 (r = 0 included: the root
// finder's sign of a zero root decides it), no convergence, a proof that does not hold, and a root
// whose conditioning (sum |k_i|·theta^(2i+1) over theta·rho') would leave the two answers further
// apart than a few rounding errors: a turning point of rho close above the root, or a tangent root.
constexpr std::size_t kMaxFastCoefficients = 16;
constexpr int kMaxIterations = 60;
constexpr double kMaxCondition = 4.0;

// 1 / C(n, i) for n < kMaxFastCoefficients.
struct InverseBinomials {
    InverseBinomials()
    {
        for (std::size_t n = 0; n < kMaxFastCoefficients; ++n) {
            double c = 1.0;
            for (std::size_t i = 0; i <= n; ++i) {
                value[n][i] = 1.0 / c;
                c = c * static_cast<double>(n - i) / static_cast<double>(i + 1);
            }
        }
    }
    double value[kMaxFastCoefficients][kMaxFastCoefficients] = {};
};
const InverseBinomials kInverseBinomials;

// Veltkamp's split of a double into two halves of 26 bits, whose products are exact.
struct Split {
    explicit Split(double a)
    {
        const double scaled = 134217729.0 * a;  // 2^27 + 1
        high = scaled - (scaled - a);
        low = a - high;
    }
    double high;
    double low;
};

// a·b - product exactly (Dekker), for product = a·b rounded and magnitudes far from overflow.
inline double productError(const Split& a, double b, double product)
{
    const Split bs(b);
    return ((a.high * bs.high - product) + a.high * bs.low + a.low * bs.high) + a.low * bs.low;
}

// start: where to begin instead of the inverse series, when it is positive and finite.
template <typename T>
bool thetaByHalley(const GenericRadialSymmetricProjection& model, T rIn, T& thetaOut, double start = 0.0)
{
    std::size_t m = 0;  // coefficients up to the highest one that is not 0 (a NaN is not)
    for (std::size_t i = 0; i < model.numParamsK(); ++i) {
        if (!(model.k(i) == 0.0)) {
            m = i + 1;
        }
    }
    if (m == 0) {
        // No coefficients, or all zero: the root finder examines no root at all.
        thetaOut = std::numeric_limits<T>::quiet_NaN();
        return true;
    }
    // A NaN coefficient, wherever it stands, is the root finder's case; otherwise the polynomial is
    // the one it solves for.
    for (std::size_t i = 0; i < m; ++i) {
        if (std::isnan(model.k(i))) {
            return false;
        }
    }
    m = solvedCoefficients<T>(model, m);
    if (m > kMaxFastCoefficients) {
        return false;
    }
    std::array<double, kMaxFastCoefficients> c;
    for (std::size_t i = 0; i < m; ++i) {
        c[i] = static_cast<double>(static_cast<T>(model.k(i)));
        if (!std::isfinite(c[i])) {
            return false;
        }
    }
    if (!(c[0] > 0.0)) {
        return false;
    }
    const double r = static_cast<double>(rIn);
    if (!(r > 0.0) || !(r < std::numeric_limits<double>::infinity())) {
        return false;
    }

    // rho(theta) - r = (k_0·theta - r) + theta^3·Q(theta^2) and the first two derivatives, by
    // Horner's scheme in theta^2. Near the root k_0·theta and r nearly cancel; for a double
    // result the product is carried to twice the precision, which leaves only the smaller higher
    // terms' rounding. A float result needs neither this nor the last digits of the iteration:
    // its own rounding is 2^29 times coarser.
    constexpr bool kExactHead = sizeof(T) == sizeof(double);
    constexpr double kConverged = sizeof(T) == sizeof(float) ? 0x1p-16 : 0x1p-20;
    const Split c0Split(c[0]);
    std::array<double, kMaxFastCoefficients> c1;  // coefficients of rho' in theta^2
    std::array<double, kMaxFastCoefficients> c2;  // of rho'' / theta
    for (std::size_t i = 0; i < m; ++i) {
        c1[i] = static_cast<double>(2 * i + 1) * c[i];
        c2[i] = static_cast<double>(2 * i) * c1[i];
    }
    auto evaluate = [&](double theta, double& f, double& df, double& ddf) {
        const double t = theta * theta;
        double q = 0.0;    // Q(t)
        double dp = 0.0;   // (rho' - k_0) / t
        double ddp = 0.0;  // rho'' / theta
        for (std::size_t i = m - 1; i >= 1; --i) {
            q = q * t + c[i];
            dp = dp * t + c1[i];
            ddp = ddp * t + c2[i];
        }
        const double head = c[0] * theta;
        f = (head - r) + theta * t * q;
        if constexpr (kExactHead) {
            f += productError(c0Split, theta, head);
        }
        df = c[0] + t * dp;
        ddf = theta * ddp;
    };

    double lo = 0.0;
    double hi = std::numeric_limits<double>::infinity();
    // Without a start, r / k_0 moved by the inverse series of rho up to r^5, unless that strays
    // beyond a factor of 2.
    double theta = start;
    if (!(start > 0.0 && start < std::numeric_limits<double>::infinity())) {
        const double s0 = r / c[0];
        theta = s0;
        if (m > 1) {
            const double a1 = c[1] / c[0];
            const double a2 = m > 2 ? c[2] / c[0] : 0.0;
            const double s2 = s0 * s0;
            const double series = s0 * (1.0 + s2 * (-a1 + s2 * (3.0 * a1 * a1 - a2)));
            if (series > 0.0 && series < 2.0 * s0) {
                theta = series;
            }
        }
    }
    double slope = 0.0;
    bool converged = false;
    for (int it = 0; it < kMaxIterations && !converged; ++it) {
        double f;
        double curvature;
        evaluate(theta, f, slope, curvature);
        if (f == 0.0) {
            converged = true;
            break;
        }
        if (f < 0.0) {
            lo = theta;
        } else {
            hi = theta;
        }
        const double denominator = 2.0 * slope * slope - f * curvature;
        double next = slope > 0.0 && denominator > 0.0 ? theta - 2.0 * f * slope / denominator
                                                       : std::numeric_limits<double>::quiet_NaN();
        // Halley's error after a step this small is of its cube: below the rounding of double, and
        // for a float result a hundred million times below its own rounding.
        converged = std::abs(next - theta) <= kConverged * theta;
        if (!(next >= lo && next <= hi)) {
            if (hi == std::numeric_limits<double>::infinity()) {
                return false;
            }
            next = 0.5 * (lo + hi);
            converged = false;
        }
        theta = next;
    }
    if (!converged || !(theta > 0.0) || !(slope > 0.0)) {
        return false;
    }

    // Over [0, theta^2] and a little beyond, to cover the root's rounding: the terms of rho' as a
    // polynomial in theta^2 at the far end, and the conditioning of the root (both of its sides
    // divided by theta).
    const double tMax = theta * theta * (1.0 + 0x1p-20);
    const double* inverseBinomial = kInverseBinomials.value[m - 1];
    std::array<double, kMaxFastCoefficients> b;
    double power = 1.0;
    double total = 0.0;
    double absSum = 0.0;
    double negative = 0.0;
    for (std::size_t i = 0; i < m; ++i) {
        const double e = c1[i] * power;
        total += std::abs(e);
        absSum += std::abs(c[i]) * power;
        negative += std::min(e, 0.0);
        b[i] = e * inverseBinomial[i];
        power *= tMax;
    }
    if (!(absSum <= kMaxCondition * slope)) {
        return false;
    }
    // rho' > 0 on [0, theta]: rho' is at least k_0 plus its negative terms at the far end, and
    // where that is not enough, at least the smallest of its Bernstein coefficients there, the
    // k-th being sum_i C(k, i)·b_i: one row of Pascal sums per k.
    const double margin = 0x1p-20 * total;
    if (!(c[0] + negative > margin)) {
        for (std::size_t k = 0; k < m; ++k) {
            if (!(b[0] > margin)) {
                return false;
            }
            for (std::size_t i = 0; i + 1 < m - k; ++i) {
                b[i] += b[i + 1];
            }
        }
    }

    thetaOut = static_cast<T>(theta);
    return true;
}

template <typename T>
T solveTheta(const GenericRadialSymmetricProjection& model, T r, double start = 0.0)
{
    T theta;
    if (thetaByHalley(model, r, theta, start)) {
        return theta;
    }
    return thetaByRootFinder(model, r);
}

template <typename T>
Polar<T> projectSpherical(const GenericRadialSymmetricProjection& model, const Spherical<T>& s)
{
    return {s.phi, oddPolynomial(model, s.theta)};
}

template <typename T>
Point2d<T> projectPoint(const GenericRadialSymmetricProjection& model, const Point3d<T>& p)
{
    const T s = std::sqrt(p.x * p.x + p.y * p.y);
    const T theta = conversions::angleFromAxis(s, p.z);
    const T rho = oddPolynomial(model, theta);
    // The fallback written out in place: behind a shared helper the compiler joins the two paths
    // and the whole projection takes a quarter longer.
    T cosPhi;
    T sinPhi;
    if (!conversions::azimuthCosSin(p.x, p.y, s, cosPhi, sinPhi)) {
        const T phi = std::atan2(p.y, p.x);
        cosPhi = std::cos(phi);
        sinPhi = std::sin(phi);
    }
    return {cosPhi * rho, sinPhi * rho};
}

template <typename T>
Spherical<T> reprojectPolar(const GenericRadialSymmetricProjection& model, const Polar<T>& p)
{
    return {p.phi, solveTheta(model, p.r), T(1)};
}

template <typename T>
Point3d<T> reprojectPoint(const GenericRadialSymmetricProjection& model, const Point2d<T>& p)
{
    const T phi = std::atan2(p.y, p.x);
    const T r = std::sqrt(p.x * p.x + p.y * p.y);
    const T theta = solveTheta(model, r);
    // Conversion of (phi, theta, 1); a NaN theta makes all three components NaN.
    const T sinTheta = std::sin(theta);
    return {sinTheta * std::cos(phi), sinTheta * std::sin(phi), std::cos(theta)};
}

}  // namespace

namespace detail {

// projectPoint over a block: the square root, the quotients and Horner's scheme side by side, with
// the coefficients read and their top zeros skipped once per block; atan one lane at a time. A
// lane that projectPoint sends elsewhere (a polynomial that is not finite, a point on or too near
// the axis) is taken by project itself. It calls project, not projectPoint: a second caller of
// projectPoint changes how the compiler lays out project, a quarter slower.
void projectBlock(const GenericRadialSymmetricProjection& model, const Block3& in, Block2& out, std::size_t used)
{
    const std::size_t n = model.numParamsK();
    if (n == 0 || n > 256) {
        for (std::size_t k = 0; k < used; ++k) {
            const Point2d<double> p = project(model, Point3d<double>{in.x[k], in.y[k], in.z[k]});
            out.x[k] = p.x;
            out.y[k] = p.y;
        }
        return;
    }
    std::size_t top = n - 1;
    while (top > 0 && model.k(top) == 0.0) {
        --top;
    }

    double s[kBlockLanes];
    double quotient[kBlockLanes];
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const Lanes x = Lanes::load(in.x + k);
        const Lanes y = Lanes::load(in.y + k);
        const Lanes root = sqrt(x * x + y * y);
        root.store(s + k);
        (root / Lanes::load(in.z + k)).store(quotient + k);
    }
    double theta[kBlockLanes];
    for (std::size_t k = 0; k < kBlockLanes; ++k) {
        theta[k] = in.z[k] > 0.0 ? std::atan(quotient[k]) : std::atan2(s[k], in.z[k]);
    }

    const Lanes zero = Lanes::all(0.0);
    const Lanes smallest = Lanes::all(conversions::kAzimuthFloor<double>);
    const Lanes largest = Lanes::all(std::numeric_limits<double>::max());
    const Lanes kTop = Lanes::all(model.k(top));
    for (std::size_t k = 0; k < kBlockLanes; k += Lanes::kCount) {
        const Lanes th = Lanes::load(theta + k);
        const Lanes t = th * th;
        Lanes p = kTop;
        for (std::size_t i = top; i-- > 0;) {
            p = p * t + Lanes::all(model.k(i));
        }
        const Lanes rho = zero + p * th;
        const Lanes root = Lanes::load(s + k);
        const Lanes x = Lanes::load(in.x + k);
        const Lanes y = Lanes::load(in.y + k);
        ((x / root) * rho).store(out.x + k);
        ((y / root) * rho).store(out.y + k);
        // rho finite, and the azimuth by quotients. theta, the angle of a distance s >= 0, lies in
        // [0, pi] or is NaN, so it is inside Horner's range wherever rho is finite.
        const Lanes ok = (rho - rho == zero) & (root >= smallest) & (root <= largest);
        if (!allSet(ok)) {
            for (std::size_t j = k; j < k + Lanes::kCount && j < used; ++j) {
                const Point2d<double> q = project(model, Point3d<double>{in.x[j], in.y[j], in.z[j]});
                out.x[j] = q.x;
                out.y[j] = q.y;
            }
        }
    }
}

float rootFinderTheta(const GenericRadialSymmetricProjection& model, float r)
{
    return thetaByRootFinder(model, r);
}
double rootFinderTheta(const GenericRadialSymmetricProjection& model, double r)
{
    return thetaByRootFinder(model, r);
}
float thetaFrom(const GenericRadialSymmetricProjection& model, float r, double start)
{
    return solveTheta(model, r, start);
}
double thetaFrom(const GenericRadialSymmetricProjection& model, double r, double start)
{
    return solveTheta(model, r, start);
}
bool fastTheta(const GenericRadialSymmetricProjection& model, float r, float& theta)
{
    return thetaByHalley(model, r, theta);
}
bool fastTheta(const GenericRadialSymmetricProjection& model, double r, double& theta)
{
    return thetaByHalley(model, r, theta);
}

}  // namespace detail

Point2d<float> project(const GenericRadialSymmetricProjection& model, const Point3d<float>& p)
{
    return projectPoint(model, p);
}
Point2d<double> project(const GenericRadialSymmetricProjection& model, const Point3d<double>& p)
{
    return projectPoint(model, p);
}
Polar<float> project(const GenericRadialSymmetricProjection& model, const Spherical<float>& s)
{
    return projectSpherical(model, s);
}
Polar<double> project(const GenericRadialSymmetricProjection& model, const Spherical<double>& s)
{
    return projectSpherical(model, s);
}
Point3d<float> reproject(const GenericRadialSymmetricProjection& model, const Point2d<float>& p)
{
    return reprojectPoint(model, p);
}
Point3d<double> reproject(const GenericRadialSymmetricProjection& model, const Point2d<double>& p)
{
    return reprojectPoint(model, p);
}
Spherical<float> reproject(const GenericRadialSymmetricProjection& model, const Polar<float>& p)
{
    return reprojectPolar(model, p);
}
Spherical<double> reproject(const GenericRadialSymmetricProjection& model, const Polar<double>& p)
{
    return reprojectPolar(model, p);
}

}  // namespace calib
}  // namespace zb
