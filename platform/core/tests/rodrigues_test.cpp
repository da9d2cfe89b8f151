#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/rodrigues.h"

namespace {

using Vec = zb::types::Mat<double, 3, 1>;
using Rot = zb::types::Mat<double, 3, 3>;

constexpr double kPi = 3.141592653589793;

double norm(const Vec& v)
{
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

Vec scaled(const Vec& v, double f)
{
    return Vec{v[0] * f, v[1] * f, v[2] * f};
}

TEST(RodriguesTest, KnownRotations)
{
    struct Case {
        Vec vector;
        Rot matrix;
    };
    const Case cases[] = {
        {Vec{0, 0, 0}, Rot::identity()},
        {Vec{0, 0, kPi / 2}, Rot{0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {Vec{kPi / 2, 0, 0}, Rot{1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {Vec{0, kPi, 0}, Rot{-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        const Rot r = zb::math::rodrigues(c.vector);
        for (int k = 0; k < 9; ++k) {
            EXPECT_NEAR(r[k], c.matrix[k], 1e-15) << "element " << k;
        }
    }
}

// Each entry of the matrix against the same formula evaluated in long double, relative to the
// entry's own size: the second-order entries of small rotations are what get lost when 1 − cos θ
// is taken literally.
TEST(RodriguesTest, MatrixEntriesAreAccurateRelativeToTheirSize)
{
    const double angles[] = {1e-300, 1e-17, 1e-12, 1e-8, 5e-6, 1e-4, 1e-3, 1.0, 3.0, kPi};
    const long double axis[3] = {1.0L / std::sqrt(14.0L), 2.0L / std::sqrt(14.0L), -3.0L / std::sqrt(14.0L)};
    for (const double angle : angles) {
        const Vec v{double(axis[0] * angle), double(axis[1] * angle), double(axis[2] * angle)};
        const Rot r = zb::math::rodrigues(v);
        const long double x = v[0], y = v[1], z = v[2];
        const long double theta = std::sqrt(x * x + y * y + z * z);
        const long double a = std::sin(theta) / theta;
        const long double h = std::sin(theta / 2) / (theta / 2);
        const long double b = h * h / 2;
        const long double expected[9] = {
            1 - b * (y * y + z * z), b * x * y - a * z,       b * x * z + a * y,
            b * x * y + a * z,       1 - b * (x * x + z * z), b * y * z - a * x,
            b * x * z - a * y,       b * y * z + a * x,       1 - b * (x * x + y * y),
        };
        for (int k = 0; k < 9; ++k) {
            EXPECT_LE(std::fabs(r[k] - expected[k]), 1e-15L * std::fabs(expected[k]))
                << "angle " << angle << ", element " << k << ": " << r[k] << " instead of " << double(expected[k]);
        }
    }
}

// Vector to matrix and back, from the zero rotation to the half turn. At the half turn itself v
// and −v are the same rotation, and the sign that comes back is decided by rounding.
TEST(RodriguesTest, VectorsSurviveTheRoundTripOverTheWholeRange)
{
    const double angles[] = {0.0, 1e-300, 1e-12, 1e-8, 9.9e-6, 5e-6, 1.01e-5, 1e-3, 1.0, kPi / 2, 2.0, kPi - 1e-6, kPi};
    const Vec axes[] = {Vec{1, 0, 0}, Vec{0, 1, 0}, Vec{0, 0, 1}, Vec{1, 1, 0}, Vec{1, 2, 3}, Vec{-0.3, 0.9, -0.1}};
    for (const Vec& axis : axes) {
        for (const double angle : angles) {
            const Vec v = scaled(axis, angle / norm(axis));
            const Vec back = zb::math::rodrigues(zb::math::rodrigues(v));
            const bool halfTurn = angle == kPi;
            double error = 0;
            double flipped = 0;
            for (int k = 0; k < 3; ++k) {
                error = std::max(error, std::fabs(back[k] - v[k]));
                flipped = std::max(flipped, std::fabs(back[k] + v[k]));
            }
            EXPECT_LE(halfTurn ? std::min(error, flipped) : error, 1e-15 * angle)
                << "axis (" << axis[0] << ", " << axis[1] << ", " << axis[2] << "), angle " << angle << ": back ("
                << back[0] << ", " << back[1] << ", " << back[2] << ")";
        }
    }
}

TEST(RodriguesTest, MatricesThatAreNoExactRotation)
{
    const Vec v{0.2, -0.5, 0.4};
    // Scaled: the nearest rotation is the rotation itself.
    Rot r = zb::math::rodrigues(v);
    for (double& entry : r) {
        entry *= 1.001;
    }
    const Vec back = zb::math::rodrigues(r);
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(back[k], v[k], 1e-14) << "component " << k;
    }

    Rot withNaN = Rot::identity();
    withNaN(1, 2) = std::numeric_limits<double>::quiet_NaN();
    const Vec none = zb::math::rodrigues(withNaN);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(std::isnan(none[k])) << "component " << k;
    }
}

}  // namespace
