#pragma once

// Every operation of a lane type against the same expression in scalar double, bit for bit, over
// values that reach every special case: both zeros, numbers below the normal range, the largest
// numbers, both infinities and NaN. Included by a test built with each of the lane forms.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace zb::calib::tests {

inline std::uint64_t bitsOf(double d)
{
    std::uint64_t b;
    std::memcpy(&b, &d, sizeof b);
    return b;
}

template <typename L>
void checkLanes()
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0,        -0.0,   0x1p-1074,
                             -0x1p-1030, 1e-300, 0.1,
                             -0.7,       1.0,    3.0,
                             -1e15,      1e300,  std::numeric_limits<double>::max(),
                             inf,        -inf,   std::numeric_limits<double>::quiet_NaN()};
    const auto lane = [](const L& l, int i) {
        double out[L::kCount];
        l.store(out);
        return out[i];
    };
    for (double a : values) {
        for (double b : values) {
            // Lane 0 holds a, lane 1 holds b, and the other operand is swapped.
            const double ab[2] = {a, b};
            const double ba[2] = {b, a};
            const L x = L::load(ab);
            const L y = L::load(ba);
            for (int i = 0; i < 2; ++i) {
                const double p = ab[i];
                const double q = ba[i];
                SCOPED_TRACE(testing::Message() << p << " and " << q << ", lane " << i);
                EXPECT_EQ(bitsOf(lane(x + y, i)), bitsOf(p + q));
                EXPECT_EQ(bitsOf(lane(x - y, i)), bitsOf(p - q));
                EXPECT_EQ(bitsOf(lane(x * y, i)), bitsOf(p * q));
                EXPECT_EQ(bitsOf(lane(x / y, i)), bitsOf(p / q));
                EXPECT_EQ(bitsOf(lane(sqrt(x), i)), bitsOf(std::sqrt(p)));
                EXPECT_EQ(bitsOf(lane(L::all(p), 1 - i)), bitsOf(p));

                const double one = 1.0;
                const double two = 2.0;
                const L ones = L::all(one);
                const L twos = L::all(two);
                EXPECT_EQ(lane(select(x >= y, ones, twos), i), p >= q ? one : two);
                EXPECT_EQ(lane(select(x <= y, ones, twos), i), p <= q ? one : two);
                EXPECT_EQ(lane(select(x == y, ones, twos), i), p == q ? one : two);
                EXPECT_EQ(lane(select(x != y, ones, twos), i), p != q ? one : two);
                EXPECT_EQ(lane(select((x >= y) & (x != y), ones, twos), i), (p >= q && p != q) ? one : two);
                // select keeps the chosen operand's bits, NaN and signed zeros included.
                EXPECT_EQ(bitsOf(lane(select(x == x, y, x), i)), bitsOf(p == p ? q : p));
            }
            EXPECT_EQ(allSet(x <= y), a <= b && b <= a);
            EXPECT_EQ(allSet(x == x), a == a && b == b);
        }
    }
}

}  // namespace zb::calib::tests
