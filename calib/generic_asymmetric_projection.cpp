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

// project: the offsets are formed in double from pow and added to the radial-symmetric image
// point in double, then rounded to T.
template <typename T>
Polar<T> projectSpherical(const GenericAsymmetricProjection& model, const Spherical<T>& s)
{
    const Polar<T> base = project(model.radSymProjection(), s);
    const Azimuth<T> az(s.phi);
    const double theta = toDouble(s.theta);
    const double pw1 = std::pow(theta, 1.0);
    const double pw3 = std::pow(theta, 3.0);
    const double pw5 = std::pow(theta, 5.0);
    auto poly = [&](double a0, double a1, double a2) { return a0 * pw1 + a1 * pw3 + a2 * pw5; };
    auto fourier = [&](double b0, double b1, double b2, double b3) {
        return b0 * toDouble(az.c) + b1 * toDouble(az.s) + b2 * toDouble(az.c2) + b3 * toDouble(az.s2);
    };
    const double dr =
        poly(model.j(0), model.j(1), model.j(2)) * fourier(model.m(0), model.m(1), model.m(2), model.m(3));
    const double dt =
        poly(model.i(0), model.i(1), model.i(2)) * fourier(model.l(0), model.l(1), model.l(2), model.l(3));
    const double du = dr * toDouble(az.c) - dt * toDouble(az.s);
    const double dv = dr * toDouble(az.s) + dt * toDouble(az.c);
    const T u = static_cast<T>(toDouble(base.r * std::cos(base.phi)) + du);
    const T v = static_cast<T>(toDouble(base.r * std::sin(base.phi)) + dv);
    return {std::atan2(v, u), std::sqrt(v * v + u * u)};
}

template <typename T>
Point2d<T> projectPoint(const GenericAsymmetricProjection& model, const Point3d<T>& p)
{
    const Polar<T> q = projectSpherical(model, conversions::cartesianToSpherical(p));
    return {std::cos(q.phi) * q.r, std::sin(q.phi) * q.r};
}

// reproject: one Newton step on the undistorted image point, then the radial-symmetric inverse.
// Everything is in T; in float the 2x2 systems are float matrices.
template <typename T>
Spherical<T> reprojectPolar(const GenericAsymmetricProjection& model, const Polar<T>& p)
{
    const GenericRadialSymmetricProjection& radSym = model.radSymProjection();
    const T eps = std::numeric_limits<T>::epsilon();
    const T theta0 = reproject(radSym, p).theta;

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

    RunningSum<T> rhoD;
    for (std::size_t i = 0; i < n; ++i) {
        rhoD.add(static_cast<double>(2 * i + 1) * radSym.k(i) * toDouble(pw[2 * i]));
    }

    const Azimuth<T> az(p.phi);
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
    Mat<T, 2, 2> jacobian0{rhoD.value * c, -p.r * s, rhoD.value * s, p.r * c};
    if (!(theta0 >= eps)) {
        jacobian0(0, 1) = eps;
        jacobian0(1, 1) = eps;
    }

    // A singular matrix inverts to zero: a singular J0 leaves A = I (correction -D), a singular A
    // leaves the correction 0 (the radial-symmetric inverse of the observed point).
    const Mat<T, 2, 2> a = Mat<T, 2, 2>::identity() + jacobianD * jacobian0.inverse();
    const Mat<T, 2, 1> correction = -(a.inverse() * offset);

    const T u = p.r * c + correction[0];
    const T v = p.r * s + correction[1];
    return reproject(radSym, Polar<T>{std::atan2(v, u), std::sqrt(v * v + u * u)});
}

template <typename T>
Point3d<T> reprojectPoint(const GenericAsymmetricProjection& model, const Point2d<T>& p)
{
    const Spherical<T> q = reprojectPolar(model, conversions::imageToPolar(p));
    const T sr = std::sin(q.theta) * q.r;
    return {std::cos(q.phi) * sr, sr * std::sin(q.phi), std::cos(q.theta) * q.r};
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

}  // namespace calib
}  // namespace zb
