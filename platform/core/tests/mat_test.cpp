/*
 * Checks a fixed-size matrix: storage order, zero default, product, transpose, equality and the
 * inverses of 2x2 and 3x3 matrices. Most expectations are exact, since the inputs and results are
 * small numbers that binary floating point holds exactly; the 3x3 inverses that round are compared
 * within 1e-15. The inverse takes an optional success flag, and a singular matrix has to give the
 * zero matrix with the flag false.
 */
#include "platform/core/mat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

using zb::types::Mat;

TEST(MatTest, ValuesAreRowMajorAndDefaultIsZero)
{
    Mat<double, 2, 3> m{1, 2, 3, 4, 5, 6};
    EXPECT_EQ(m(0, 2), 3.0);
    EXPECT_EQ(m(1, 0), 4.0);
    for (std::size_t k = 0; k < m.size(); ++k) {
        EXPECT_EQ(m[k], static_cast<double>(k + 1)) << "value " << k;
    }
    m(1, 2) = 9;
    // Row 1, column 2 of three columns lies at 1 * 3 + 2 = 5.
    EXPECT_EQ(m.data()[5], 9.0);

    const Mat<float, 3, 3> zero;
    for (float v : zero) {
        EXPECT_EQ(v, 0.0f);
    }
    static_assert(sizeof(Mat<double, 4, 4>) == 16 * sizeof(double), "values only, nothing allocated");
    static_assert(std::is_trivially_copyable<Mat<double, 3, 3>>::value, "copies are plain value copies");
}

TEST(MatTest, ProductTransposeAndEquality)
{
    const Mat<double, 2, 3> a{1, 2, 3, 4, 5, 6};
    const Mat<double, 3, 1> b{1, 0, -1};
    // The rows give 1 * 1 + 2 * 0 - 3 = -2 and 4 * 1 + 5 * 0 - 6 = -2.
    const Mat<double, 2, 1> ab = a * b;
    EXPECT_EQ(ab, (Mat<double, 2, 1>{-2, -2}));
    EXPECT_EQ(a.transpose()(2, 1), 6.0);
    EXPECT_EQ((Mat<double, 3, 3>::identity() * a.transpose()), a.transpose());

    Mat<double, 2, 2> n{std::nan(""), 0, 0, 0};
    // NaN differs from itself, so equality has to compare values; a bytewise comparison would call
    // these equal.
    EXPECT_NE(n, n);
}

TEST(MatTest, Inverse2x2)
{
    struct Case {
        const char* name;
        Mat<double, 2, 2> m;
        Mat<double, 2, 2> inverse;
        bool ok;
    };
    // The general case has determinant 1 * 4 - 2 * 3 = -2, which turns {4, -2, -3, 1} into {-2, 1,
    // 1.5, -0.5}. The singular one has 1 * 4 - 2 * 2 = 0.
    const Case cases[] = {
        {"diagonal", {2, 0, 0, 4}, {0.5, 0, 0, 0.25}, true},
        {"general", {1, 2, 3, 4}, {-2, 1, 1.5, -0.5}, true},
        {"singular", {1, 2, 2, 4}, {0, 0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected flag, so an inverse that never writes it fails.
        bool ok = !c.ok;
        EXPECT_EQ(c.m.inverse(&ok), c.inverse) << c.name;
        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(c.m.inverse(), c.inverse) << c.name << " without flag";
    }
}

TEST(MatTest, InverseWithNanIsNanAndFlaggedInvertible)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Mat<float, 2, 2> m{nan, 1, 2, 3};
    bool ok = false;
    const Mat<float, 2, 2> inv = m.inverse(&ok);
    // The determinant NaN * 3 - 1 * 2 is NaN, which is not equal to zero, so the matrix does not
    // count as singular.
    EXPECT_TRUE(ok);
    for (float v : inv) {
        EXPECT_TRUE(std::isnan(v));
    }
}

TEST(MatTest, InverseOfFloatComputesInSinglePrecision)
{
    // 1/3 in float differs from 1/3 in double rounded to float only if double arithmetic leaked in.
    const Mat<float, 2, 2> m{3.0f, 0.1f, 0.7f, 1.3f};
    const float det = 3.0f * 1.3f - 0.1f * 0.7f;
    // The reciprocal is rounded before it is multiplied; dividing each entry by the determinant
    // could differ in the last bit and break the exact comparison.
    const float s = 1.0f / det;
    EXPECT_EQ(m.inverse(), (Mat<float, 2, 2>{1.3f * s, -0.1f * s, -0.7f * s, 3.0f * s}));
}

TEST(MatTest, Inverse3x3)
{
    const double a = 0.3;
    const double b = -1.1;
    // Rotation about Z then X: its inverse is its transpose.
    const Mat<double, 3, 3> rz{std::cos(a), -std::sin(a), 0, std::sin(a), std::cos(a), 0, 0, 0, 1};
    const Mat<double, 3, 3> rx{1, 0, 0, 0, std::cos(b), -std::sin(b), 0, std::sin(b), std::cos(b)};
    const Mat<double, 3, 3> r = rx * rz;
    bool ok = false;
    const Mat<double, 3, 3> inv = r.inverse(&ok);
    EXPECT_TRUE(ok);
    const Mat<double, 3, 3> t = r.transpose();
    for (std::size_t k = 0; k < inv.size(); ++k) {
        EXPECT_NEAR(inv[k], t[k], 1e-15) << "value " << k;
    }

    const Mat<double, 3, 3> m{2, 0, 1, 1, 3, 0, 0, 1, 4};
    const Mat<double, 3, 3> p = m * m.inverse();
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(p(i, j), i == j ? 1.0 : 0.0, 1e-15) << i << "," << j;
        }
    }

    // The second row is twice the first, so the determinant is zero.
    const Mat<double, 3, 3> singular{1, 2, 3, 2, 4, 6, 0, 1, 1};
    ok = true;
    EXPECT_EQ(singular.inverse(&ok), (Mat<double, 3, 3>{}));
    EXPECT_FALSE(ok);
}

}  // namespace
