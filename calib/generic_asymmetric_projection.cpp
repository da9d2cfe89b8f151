#include "calib/generic_asymmetric_projection.h"

#include "calib/projection_conversions.h"
#include "framework/mat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace zb {
namespace calib {

namespace {

using namespace zb::types;

// Trigonometric values of the azimuth that the Fourier series use; 2·phi is formed as phi + phi.
template <typename T>
struct Azimuth {
    explicit Azimuth(T phi) : c(std::cos(phi)), s(std::sin(phi)), c2(std::cos(phi + phi)), s2(std::sin(phi + phi)) {}
    // From cos and sin, by the double-angle formulas: within 5·epsilon of the values through
    // phi + phi, whose rounding is most of that.
    Azimuth(T cosPhi, T sinPhi)
        : c(cosPhi), s(sinPhi), c2(cosPhi * cosPhi - sinPhi * sinPhi), s2(T(2) * cosPhi * sinPhi)
    {
    }

    // Of the point (x, y) at distance r from the centre: from x / r and y / r off the centre (see
    // conversions::azimuthCosSin), from atan2(y, x) on it.
    static Azimuth ofPoint(T x, T y, T r)
    {
        T cosPhi;
        T sinPhi;
        if (conversions::azimuthCosSin(x, y, r, cosPhi, sinPhi)) {
            return Azimuth(cosPhi, sinPhi);
        }
        return Azimuth(std::atan2(y, x));
    }

    T c;
    T s;
    T c2;
    T s2;
};

// A running sum in T whose terms are formed in double: in float, each product of a float quantity
// with a stored double coefficient is rounded only when it is added. In double this is a plain sum.
template <typename T>
struct RunningSum {
    T value = T(0);
    void add(double term) { value = static_cast<T>(static_cast<double>(value) + term); }
};

template <typename T>
double toDouble(T v)
{
    return static_cast<double>(v);
}

// The polynomial and Fourier parts of the offsets with their derivatives, evaluated in T from the
// powers theta^0 ... theta^5 (pw) and the azimuth's trigonometric values.
template <typename T>
struct OffsetTerms {
    T pi, piD, pj, pjD;  // P_i, P_i', P_j, P_j'
    T fl, flD, fm, fmD;  // F_l, F_l', F_m, F_m'
};

template <typename T>
OffsetTerms<T> offsetTerms(const GenericAsymmetricProjection& model, const T* pw, const Azimuth<T>& az)
{
    auto poly = [&](double a0, double a1, double a2) {
        RunningSum<T> p;
        p.add(a0 * toDouble(pw[1]));
        p.add(a1 * toDouble(pw[3]));
        p.add(a2 * toDouble(pw[5]));
        return p.value;
    };
    auto polyD = [&](double a0, double a1, double a2) {
        RunningSum<T> p;
        p.add(a0);
        p.add(3.0 * a1 * toDouble(pw[2]));
        p.add(5.0 * a2 * toDouble(pw[4]));
        return p.value;
    };
    auto fourier = [&](double b0, double b1, double b2, double b3) {
        RunningSum<T> f;
        f.add(b0 * toDouble(az.c));
        f.add(b1 * toDouble(az.s));
        f.add(b2 * toDouble(az.c2));
        f.add(b3 * toDouble(az.s2));
        return f.value;
    };
    auto fourierD = [&](double b0, double b1, double b2, double b3) {
        RunningSum<T> f;
        f.add(-b0 * toDouble(az.s));
        f.add(b1 * toDouble(az.c));
        f.add(-2.0 * b2 * toDouble(az.s2));
        f.add(2.0 * b3 * toDouble(az.c2));
        return f.value;
    };
    OffsetTerms<T> t;
    t.pi = poly(model.i(0), model.i(1), model.i(2));
    t.piD = polyD(model.i(0), model.i(1), model.i(2));
    t.pj = poly(model.j(0), model.j(1), model.j(2));
    t.pjD = polyD(model.j(0), model.j(1), model.j(2));
    t.fl = fourier(model.l(0), model.l(1), model.l(2), model.l(3));
    t.flD = fourierD(model.l(0), model.l(1), model.l(2), model.l(3));
    t.fm = fourier(model.m(0), model.m(1), model.m(2), model.m(3));
    t.fmD = fourierD(model.m(0), model.m(1), model.m(2), model.m(3));
    return t;
}

// P(theta) = a_0·theta + a_1·theta^3 + a_2·theta^5 by Horner's scheme in theta^2, within a few ulp
// of the sum of pow terms.
double oddPolynomial3(double a0, double a1, double a2, double theta)
{
    const double t = theta * theta;
    return ((a2 * t + a1) * t + a0) * theta;
}

// The image point of a direction at angle theta with azimuth az, radial part rho: the offsets
// formed in double and added in double to the radial-symmetric image point, then rounded to T.
template <typename T>
Point2d<T> distort(const GenericAsymmetricProjection& model, T theta, T rho, const Azimuth<T>& az)
{
    const double th = toDouble(theta);
    auto fourier = [&](double b0, double b1, double b2, double b3) {
        return b0 * toDouble(az.c) + b1 * toDouble(az.s) + b2 * toDouble(az.c2) + b3 * toDouble(az.s2);
    };
    const double dr = oddPolynomial3(model.j(0), model.j(1), model.j(2), th) *
                      fourier(model.m(0), model.m(1), model.m(2), model.m(3));
    const double dt = oddPolynomial3(model.i(0), model.i(1), model.i(2), th) *
                      fourier(model.l(0), model.l(1), model.l(2), model.l(3));
    const double du = dr * toDouble(az.c) - dt * toDouble(az.s);
    const double dv = dr * toDouble(az.s) + dt * toDouble(az.c);
    return {static_cast<T>(toDouble(rho * az.c) + du), static_cast<T>(toDouble(rho * az.s) + dv)};
}

template <typename T>
Polar<T> projectSpherical(const GenericAsymmetricProjection& model, const Spherical<T>& s)
{
    const Polar<T> base = project(model.radSymProjection(), s);
    // base.phi is s.phi, so the azimuth's cos and sin are those of the radial image point too.
    const Point2d<T> uv = distort(model, s.theta, base.r, Azimuth<T>(s.phi));
    return {std::atan2(uv.y, uv.x), std::sqrt(uv.y * uv.y + uv.x * uv.x)};
}

// The image point directly, without the round trip through its polar form, and with the azimuth
// from the coordinates off the axis; on the axis, where atan2 picks the azimuth by the signs of
// the zeros, by way of the angular form.
template <typename T>
Point2d<T> projectPoint(const GenericAsymmetricProjection& model, const Point3d<T>& p)
{
    const T s = std::sqrt(p.x * p.x + p.y * p.y);
    T cosPhi;
    T sinPhi;
    if (!conversions::azimuthCosSin(p.x, p.y, s, cosPhi, sinPhi)) {
        const Polar<T> q = projectSpherical(model, conversions::cartesianToSpherical(p));
        return {std::cos(q.phi) * q.r, std::sin(q.phi) * q.r};
    }
    const T theta = conversions::angleFromAxis(s, p.z);
    const T rho = project(model.radSymProjection(), Spherical<T>{T(0), theta, T(1)}).r;
    return distort(model, theta, rho, Azimuth<T>(cosPhi, sinPhi));
}

// The radial-symmetric inverse: reproject's, begun at a start close to the root, or the root
// finder's, which defines it.
struct FastInverse {
    template <typename T>
    T operator()(const GenericRadialSymmetricProjection& radSym, T r, double start) const
    {
        return detail::thetaFrom(radSym, r, start);
    }
};
struct RootFinderInverse {
    template <typename T>
    T operator()(const GenericRadialSymmetricProjection& radSym, T r, double) const
    {
        return detail::rootFinderTheta(radSym, r);
    }
};

// reproject, first half: the undistorted image point of the observed radius r at azimuth az, by
// one Newton step. Everything is in T; in float the 2x2 systems are float matrices. Also gives a
// start for the radial-symmetric inverse of the result: the first inverse moved by the change of
// radius, to second order in it.
template <typename T, typename Inverse>
Point2d<T> undistort(const GenericAsymmetricProjection& model, T r, const Azimuth<T>& az, Inverse inverse, T& radius,
                     double& start)
{
    const GenericRadialSymmetricProjection& radSym = model.radSymProjection();
    const T eps = std::numeric_limits<T>::epsilon();
    const T theta0 = inverse(radSym, r, 0.0);

    // Powers theta0^0 ... up to what both the radial derivative (2(n-1)) and the offset
    // polynomials (5) need, as running products in T.
    const std::size_t n = radSym.numParamsK();
    const std::size_t numPowers = std::max<std::size_t>(6, n == 0 ? 0 : 2 * n - 1);
    constexpr std::size_t kInline = 32;
    std::array<T, kInline> powStack;
    std::vector<T> powHeap;
    T* pw = powStack.data();
    if (numPowers > kInline) {
        powHeap.resize(numPowers);
        pw = powHeap.data();
    }
    pw[0] = T(1);
    for (std::size_t k = 1; k < numPowers; ++k) {
        pw[k] = pw[k - 1] * theta0;
    }

    // Zero coefficients at the top add terms of 0 that leave a non-zero sum as it is, as long as
    // the powers they multiply are finite; otherwise every term is added.
    RunningSum<T> rhoD;
    std::size_t top = n;
    while (top > 0 && radSym.k(top - 1) == 0.0) {
        --top;
    }
    for (std::size_t i = 0; i < top; ++i) {
        rhoD.add(static_cast<double>(2 * i + 1) * radSym.k(i) * toDouble(pw[2 * i]));
    }
    if (!(rhoD.value != T(0) && std::isfinite(pw[numPowers - 1]))) {
        for (std::size_t i = top; i < n; ++i) {
            rhoD.add(static_cast<double>(2 * i + 1) * radSym.k(i) * toDouble(pw[2 * i]));
        }
    }
    // 1 / rho' and rho'' at theta0, for the start only.
    const double inverseSlope = 1.0 / toDouble(rhoD.value);
    double curvature = 0.0;
    for (std::size_t i = 1; i < n; ++i) {
        curvature += static_cast<double>((2 * i + 1) * 2 * i) * radSym.k(i) * toDouble(pw[2 * i - 1]);
    }

    const T c = az.c;
    const T s = az.s;
    const OffsetTerms<T> t = offsetTerms(model, pw, az);

    const T dr = t.pj * t.fm;
    const T dt = t.pi * t.fl;
    const Mat<T, 2, 1> offset{dr * c - dt * s, dr * s + dt * c};
    const Mat<T, 2, 2> jacobianD{
        t.pjD * t.fm * c - t.piD * t.fl * s,
        t.pj * (t.fmD * c - t.fm * s) - t.pi * (t.flD * s + t.fl * c),
        t.pjD * t.fm * s + t.piD * t.fl * c,
        t.pj * (t.fmD * s + t.fm * c) + t.pi * (t.flD * c - t.fl * s),
    };

    // At the centre (and for a NaN angle) the azimuth column of the radial Jacobian vanishes;
    // (eps, eps) keeps the system solvable there.
    Mat<T, 2, 2> jacobian0{rhoD.value * c, -r * s, rhoD.value * s, r * c};
    if (!(theta0 >= eps)) {
        jacobian0(0, 1) = eps;
        jacobian0(1, 1) = eps;
    }

    // A singular matrix inverts to zero: a singular J0 leaves A = I (correction -D), a singular A
    // leaves the correction 0 (the radial-symmetric inverse of the observed point).
    const Mat<T, 2, 2> a = Mat<T, 2, 2>::identity() + jacobianD * jacobian0.inverse();
    const Mat<T, 2, 1> correction = -(a.inverse() * offset);

    const T u = r * c + correction[0];
    const T v = r * s + correction[1];
    radius = std::sqrt(v * v + u * u);
    const double step = (toDouble(radius) - toDouble(r)) * inverseSlope;
    start = toDouble(theta0) + step * (1.0 - 0.5 * curvature * inverseSlope * step);
    return {u, v};
}

template <typename T, typename Inverse = FastInverse>
Spherical<T> reprojectPolar(const GenericAsymmetricProjection& model, const Polar<T>& p, Inverse inverse = {})
{
    T radius;
    double start;
    const Point2d<T> uv = undistort(model, p.r, Azimuth<T>(p.phi), inverse, radius, start);
    return {std::atan2(uv.y, uv.x), inverse(model.radSymProjection(), radius, start), T(1)};
}

// The azimuth's cos and sin from the coordinates off the centre, both of the observed and of the
// undistorted point; at the centre atan2's, as in the angular form.
template <typename T>
Point3d<T> reprojectPoint(const GenericAsymmetricProjection& model, const Point2d<T>& p)
{
    const T r = std::sqrt(p.x * p.x + p.y * p.y);
    T radius;
    double start;
    const Point2d<T> uv = undistort(model, r, Azimuth<T>::ofPoint(p.x, p.y, r), FastInverse(), radius, start);
    const T theta = detail::thetaFrom(model.radSymProjection(), radius, start);
    T cosPhi;
    T sinPhi;
    if (!conversions::azimuthCosSin(uv.x, uv.y, radius, cosPhi, sinPhi)) {
        const T phi = std::atan2(uv.y, uv.x);
        cosPhi = std::cos(phi);
        sinPhi = std::sin(phi);
    }
    const T sinTheta = std::sin(theta);
    return {cosPhi * sinTheta, sinTheta * sinPhi, std::cos(theta)};
}

bool sameList(std::size_t na, std::size_t nb, double (GenericAsymmetricProjection::*get)(std::size_t) const,
              const GenericAsymmetricProjection& a, const GenericAsymmetricProjection& b)
{
    if (na != nb) {
        return false;
    }
    for (std::size_t k = 0; k < na; ++k) {
        if (!((a.*get)(k) == (b.*get)(k))) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool operator==(const GenericAsymmetricProjection& a, const GenericAsymmetricProjection& b)
{
    using G = GenericAsymmetricProjection;
    return a.radSymProjection() == b.radSymProjection() && sameList(a.numParamsI(), b.numParamsI(), &G::i, a, b) &&
           sameList(a.numParamsJ(), b.numParamsJ(), &G::j, a, b) &&
           sameList(a.numParamsL(), b.numParamsL(), &G::l, a, b) &&
           sameList(a.numParamsM(), b.numParamsM(), &G::m, a, b);
}

Point2d<float> project(const GenericAsymmetricProjection& model, const Point3d<float>& p)
{
    return projectPoint(model, p);
}
Point2d<double> project(const GenericAsymmetricProjection& model, const Point3d<double>& p)
{
    return projectPoint(model, p);
}
Polar<float> project(const GenericAsymmetricProjection& model, const Spherical<float>& s)
{
    return projectSpherical(model, s);
}
Polar<double> project(const GenericAsymmetricProjection& model, const Spherical<double>& s)
{
    return projectSpherical(model, s);
}
Point3d<float> reproject(const GenericAsymmetricProjection& model, const Point2d<float>& p)
{
    return reprojectPoint(model, p);
}
Point3d<double> reproject(const GenericAsymmetricProjection& model, const Point2d<double>& p)
{
    return reprojectPoint(model, p);
}
Spherical<float> reproject(const GenericAsymmetricProjection& model, const Polar<float>& p)
{
    return reprojectPolar(model, p);
}
Spherical<double> reproject(const GenericAsymmetricProjection& model, const Polar<double>& p)
{
    return reprojectPolar(model, p);
}

namespace detail {

Spherical<float> reprojectByRootFinder(const GenericAsymmetricProjection& model, const Polar<float>& p)
{
    return reprojectPolar(model, p, RootFinderInverse());
}
Spherical<double> reprojectByRootFinder(const GenericAsymmetricProjection& model, const Polar<double>& p)
{
    return reprojectPolar(model, p, RootFinderInverse());
}

}  // namespace detail

}  // namespace calib
}  // namespace zb
