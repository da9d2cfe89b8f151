#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>

namespace zb {
namespace types {

// A fixed-size R×C matrix stored by value in row-major order: element (i, j) is value number
// i·C + j. It owns no memory beyond its own values, so it can be copied, put in messages and used
// per pixel without touching an allocator.
//
// Every operation computes in T, in a fixed order, because callers depend on the exact bits (the
// 2x2 float systems of the asymmetric camera model, for instance):
// - products sum a(i, k)·b(k, j) for k = 0, 1, ... starting from the k = 0 term;
// - sums, differences, negation and scaling are element-wise;
// - inverse() uses the adjugate over the determinant, with the cofactor expansion along row 0.
template <typename T, int R, int C>
class Mat {
    static_assert(R > 0 && C > 0, "a matrix has at least one row and one column");

public:
    using value_type = T;
    static constexpr int rows() { return R; }
    static constexpr int cols() { return C; }
    static constexpr std::size_t size() { return static_cast<std::size_t>(R) * C; }

    // All values zero.
    Mat() : m_values() {}

    // Values in row-major order; values not given are zero, values beyond R·C are ignored.
    Mat(std::initializer_list<T> values) : m_values()
    {
        std::size_t k = 0;
        for (auto it = values.begin(); it != values.end() && k < size(); ++it, ++k) {
            m_values[k] = *it;
        }
    }

    static Mat zeros() { return Mat(); }

    static Mat identity()
    {
        static_assert(R == C, "only a square matrix has an identity");
        Mat m;
        for (int i = 0; i < R; ++i) {
            m(i, i) = T(1);
        }
        return m;
    }

    T& operator()(int i, int j) { return m_values[static_cast<std::size_t>(i) * C + j]; }
    const T& operator()(int i, int j) const { return m_values[static_cast<std::size_t>(i) * C + j]; }

    // Value number k in row-major order.
    T& operator[](std::size_t k) { return m_values[k]; }
    const T& operator[](std::size_t k) const { return m_values[k]; }

    T* data() { return m_values.data(); }
    const T* data() const { return m_values.data(); }

    T* begin() { return m_values.data(); }
    T* end() { return m_values.data() + size(); }
    const T* begin() const { return m_values.data(); }
    const T* end() const { return m_values.data() + size(); }

    Mat<T, C, R> transpose() const
    {
        Mat<T, C, R> t;
        for (int i = 0; i < R; ++i) {
            for (int j = 0; j < C; ++j) {
                t(j, i) = (*this)(i, j);
            }
        }
        return t;
    }

    // Inverse of a 2x2 or 3x3 matrix. A determinant equal to 0 gives the zero matrix and the flag
    // false; any other determinant, NaN included, gives adjugate·(1/det) and the flag true. The flag
    // is stored only when ok is not null.
    Mat inverse(bool* ok = nullptr) const
    {
        static_assert(R == C && (R == 2 || R == 3), "inverse is defined for 2x2 and 3x3 matrices");
        const Mat& m = *this;
        Mat result;
        bool invertible = false;
        if constexpr (R == 2) {
            const T det = m(0, 0) * m(1, 1) - m(0, 1) * m(1, 0);
            if (det != T(0)) {
                const T s = T(1) / det;
                result(0, 0) = m(1, 1) * s;
                result(0, 1) = -m(0, 1) * s;
                result(1, 0) = -m(1, 0) * s;
                result(1, 1) = m(0, 0) * s;
                invertible = true;
            }
        } else {
            const T det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                          m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                          m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
            if (det != T(0)) {
                const T s = T(1) / det;
                for (int i = 0; i < 3; ++i) {
                    for (int j = 0; j < 3; ++j) {
                        result(i, j) = cofactor3(j, i) * s;
                    }
                }
                invertible = true;
            }
        }
        if (ok != nullptr) {
            *ok = invertible;
        }
        return result;
    }

private:
    // Signed minor of element (r, c) of a 3x3 matrix.
    T cofactor3(int r, int c) const
    {
        const int r0 = r == 0 ? 1 : 0;
        const int r1 = r == 2 ? 1 : 2;
        const int c0 = c == 0 ? 1 : 0;
        const int c1 = c == 2 ? 1 : 2;
        const Mat& m = *this;
        const T minor = m(r0, c0) * m(r1, c1) - m(r0, c1) * m(r1, c0);
        return ((r + c) % 2 == 0) ? minor : -minor;
    }

    std::array<T, static_cast<std::size_t>(R) * C> m_values;
};

// Exact element-wise comparison: a NaN element makes two matrices unequal.
template <typename T, int R, int C>
bool operator==(const Mat<T, R, C>& a, const Mat<T, R, C>& b)
{
    for (std::size_t k = 0; k < Mat<T, R, C>::size(); ++k) {
        if (!(a[k] == b[k])) {
            return false;
        }
    }
    return true;
}

template <typename T, int R, int C>
bool operator!=(const Mat<T, R, C>& a, const Mat<T, R, C>& b)
{
    return !(a == b);
}

// Declared inline so that the compiler folds the small products into their callers: as a plain
// template, GCC at -O2 keeps them calls, a tenth of the time of a per-pixel 2x2 Newton step.
template <typename T, int R, int K, int C>
inline Mat<T, R, C> operator*(const Mat<T, R, K>& a, const Mat<T, K, C>& b)
{
    Mat<T, R, C> p;
    for (int i = 0; i < R; ++i) {
        for (int j = 0; j < C; ++j) {
            T sum = a(i, 0) * b(0, j);
            for (int k = 1; k < K; ++k) {
                sum = sum + a(i, k) * b(k, j);
            }
            p(i, j) = sum;
        }
    }
    return p;
}

template <typename T, int R, int C>
Mat<T, R, C> operator+(const Mat<T, R, C>& a, const Mat<T, R, C>& b)
{
    Mat<T, R, C> s;
    for (std::size_t k = 0; k < s.size(); ++k) {
        s[k] = a[k] + b[k];
    }
    return s;
}

template <typename T, int R, int C>
Mat<T, R, C> operator-(const Mat<T, R, C>& a, const Mat<T, R, C>& b)
{
    Mat<T, R, C> d;
    for (std::size_t k = 0; k < d.size(); ++k) {
        d[k] = a[k] - b[k];
    }
    return d;
}

template <typename T, int R, int C>
Mat<T, R, C> operator-(const Mat<T, R, C>& a)
{
    Mat<T, R, C> n;
    for (std::size_t k = 0; k < n.size(); ++k) {
        n[k] = -a[k];
    }
    return n;
}

template <typename T, int R, int C>
Mat<T, R, C> operator*(const Mat<T, R, C>& a, T s)
{
    Mat<T, R, C> m;
    for (std::size_t k = 0; k < m.size(); ++k) {
        m[k] = a[k] * s;
    }
    return m;
}

template <typename T, int R, int C>
Mat<T, R, C> operator*(T s, const Mat<T, R, C>& a)
{
    Mat<T, R, C> m;
    for (std::size_t k = 0; k < m.size(); ++k) {
        m[k] = s * a[k];
    }
    return m;
}

}  // namespace types
}  // namespace zb
