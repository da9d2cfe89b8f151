#pragma once

// Two doubles side by side, for the block steps of the whole-image tables. Each operation is the
// IEEE operation of every lane (correctly rounded +, −, ·, / and square root; comparisons that are
// false for NaN except !=), so a lane holds the bits that the same expression in scalar double
// gives. With SSE2 the two lanes share one instruction; elsewhere, or with ZB_CALIB_LANES_SCALAR
// defined, they are two scalar operations.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

// ZB_CALIB_SSE2: the compiler targets SSE2, as every x86-64 compiler does.
#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#define ZB_CALIB_SSE2 1
#include <emmintrin.h>
#endif
#if defined(ZB_CALIB_SSE2) && !defined(ZB_CALIB_LANES_SCALAR)
#define ZB_CALIB_LANES_SSE2 1
#endif

namespace zb {
namespace calib {
namespace detail {

// Each form in a namespace of its own, so that a test may build the scalar form beside the other.
#if defined(ZB_CALIB_LANES_SSE2)
inline namespace sse2 {

struct Lanes {
    static constexpr std::size_t kCount = 2;

    static Lanes load(const double* p) { return {_mm_loadu_pd(p)}; }
    static Lanes all(double a) { return {_mm_set1_pd(a)}; }
    void store(double* p) const { _mm_storeu_pd(p, v); }

    friend Lanes operator+(Lanes a, Lanes b) { return {_mm_add_pd(a.v, b.v)}; }
    friend Lanes operator-(Lanes a, Lanes b) { return {_mm_sub_pd(a.v, b.v)}; }
    friend Lanes operator*(Lanes a, Lanes b) { return {_mm_mul_pd(a.v, b.v)}; }
    friend Lanes operator/(Lanes a, Lanes b) { return {_mm_div_pd(a.v, b.v)}; }
    friend Lanes sqrt(Lanes a) { return {_mm_sqrt_pd(a.v)}; }

    // Masks: every bit of a lane set where the comparison holds.
    friend Lanes operator>=(Lanes a, Lanes b) { return {_mm_cmpge_pd(a.v, b.v)}; }
    friend Lanes operator<=(Lanes a, Lanes b) { return {_mm_cmple_pd(a.v, b.v)}; }
    friend Lanes operator==(Lanes a, Lanes b) { return {_mm_cmpeq_pd(a.v, b.v)}; }
    friend Lanes operator!=(Lanes a, Lanes b) { return {_mm_cmpneq_pd(a.v, b.v)}; }
    friend Lanes operator&(Lanes a, Lanes b) { return {_mm_and_pd(a.v, b.v)}; }
    // mask ? a : b, lane by lane.
    friend Lanes select(Lanes mask, Lanes a, Lanes b)
    {
        return {_mm_or_pd(_mm_and_pd(mask.v, a.v), _mm_andnot_pd(mask.v, b.v))};
    }
    // True where every lane's mask is set.
    friend bool allSet(Lanes mask) { return _mm_movemask_pd(mask.v) == 3; }

    __m128d v;
};

}  // namespace sse2
#else
inline namespace scalar {

struct Lanes {
    static constexpr std::size_t kCount = 2;

    static Lanes load(const double* p) { return {{p[0], p[1]}}; }
    static Lanes all(double a) { return {{a, a}}; }
    void store(double* p) const
    {
        p[0] = v[0];
        p[1] = v[1];
    }

    template <typename F>
    static Lanes each(F f)
    {
        return {{f(0), f(1)}};
    }
    static double bits(bool b)
    {
        const std::uint64_t all = b ? ~std::uint64_t(0) : 0;
        double d;
        std::memcpy(&d, &all, sizeof d);
        return d;
    }
    static bool isSet(double mask)
    {
        std::uint64_t b;
        std::memcpy(&b, &mask, sizeof b);
        return b != 0;
    }

    friend Lanes operator+(Lanes a, Lanes b)
    {
        return each([&](int i) { return a.v[i] + b.v[i]; });
    }
    friend Lanes operator-(Lanes a, Lanes b)
    {
        return each([&](int i) { return a.v[i] - b.v[i]; });
    }
    friend Lanes operator*(Lanes a, Lanes b)
    {
        return each([&](int i) { return a.v[i] * b.v[i]; });
    }
    friend Lanes operator/(Lanes a, Lanes b)
    {
        return each([&](int i) { return a.v[i] / b.v[i]; });
    }
    friend Lanes sqrt(Lanes a)
    {
        return each([&](int i) { return std::sqrt(a.v[i]); });
    }

    friend Lanes operator>=(Lanes a, Lanes b)
    {
        return each([&](int i) { return bits(a.v[i] >= b.v[i]); });
    }
    friend Lanes operator<=(Lanes a, Lanes b)
    {
        return each([&](int i) { return bits(a.v[i] <= b.v[i]); });
    }
    friend Lanes operator==(Lanes a, Lanes b)
    {
        return each([&](int i) { return bits(a.v[i] == b.v[i]); });
    }
    friend Lanes operator!=(Lanes a, Lanes b)
    {
        return each([&](int i) { return bits(a.v[i] != b.v[i]); });
    }
    friend Lanes operator&(Lanes a, Lanes b)
    {
        return each([&](int i) { return bits(isSet(a.v[i]) && isSet(b.v[i])); });
    }
    friend Lanes select(Lanes mask, Lanes a, Lanes b)
    {
        return each([&](int i) { return isSet(mask.v[i]) ? a.v[i] : b.v[i]; });
    }
    friend bool allSet(Lanes mask) { return isSet(mask.v[0]) && isSet(mask.v[1]); }

    double v[2];
};

}  // namespace scalar
#endif

}  // namespace detail
}  // namespace calib
}  // namespace zb
