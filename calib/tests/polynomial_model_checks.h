#pragma once

// What the tests of the two polynomial models share: building a radial part from its
// coefficients, rho as the sum of pow terms that project is measured against, and comparisons in
// units in the last place.

#include "calib/generic_radial_symmetric_projection.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace zb::calib::test {

inline GenericRadialSymmetricProjection withK(const std::vector<double>& k)
{
    GenericRadialSymmetricProjection m;
    m.setNumParamsK(k.size());
    for (std::size_t i = 0; i < k.size(); ++i) {
        m.setK(i, k[i]);
    }
    return m;
}

// rho the way project defines it: pow terms from k_0 on, in float a float running sum.
template <typename T>
T rhoByPow(const GenericRadialSymmetricProjection& m, T theta)
{
    T rho = T(0);
    for (std::size_t i = 0; i < m.numParamsK(); ++i) {
        rho = T(double(rho) + std::pow(double(theta), double(2 * i + 1)) * m.k(i));
    }
    return rho;
}

// sum |k_i|·|theta|^(2i+1): the scale of the rounding of any form of rho.
inline double absoluteTerms(const GenericRadialSymmetricProjection& m, double theta)
{
    double sum = 0.0;
    for (std::size_t i = 0; i < m.numParamsK(); ++i) {
        sum += std::abs(m.k(i)) * std::pow(std::abs(theta), double(2 * i + 1));
    }
    return sum;
}

// Distance in units in the last place between two finite values of the same sign (or zeros).
template <typename T>
std::int64_t ulps(T a, T b)
{
    using Bits = std::conditional_t<sizeof(T) == 8, std::int64_t, std::int32_t>;
    if (a == b) {
        return 0;
    }
    Bits x;
    Bits y;
    std::memcpy(&x, &a, sizeof a);
    std::memcpy(&y, &b, sizeof b);
    return x > y ? std::int64_t(x) - y : std::int64_t(y) - x;
}

// Equal bits, or both NaN.
template <typename T>
bool sameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

}  // namespace zb::calib::test
