/*
 * Checks the rule a range keeps when its ends are moved one at a time: they may meet but not
 * cross, and a refused move leaves both as they were. The constructor does not apply that rule.
 */
#include "framework/range.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using zb::types::Range;

// Returns the message so that its text can be compared; a missing throw shows up as a mismatch,
// and other exception types pass through.
template <typename F>
std::string rangeErrorOf(F f)
{
    try {
        f();
    } catch (const std::range_error& e) {
        return e.what();
    }
    return "no exception";
}

TEST(RangeTest, EqualEndsAcceptedCrossingRefused)
{
    Range<int> r(0, 100);
    r.setMin(100);
    EXPECT_EQ(r.min(), 100);
    r.setMin(0);

    EXPECT_EQ(rangeErrorOf([&] { r.setMin(101); }), "Min must be less than max.");
    EXPECT_EQ(r.min(), 0);
    EXPECT_EQ(r.max(), 100);

    r.setMax(0);
    EXPECT_EQ(r.max(), 0);
    EXPECT_EQ(rangeErrorOf([&] { r.setMax(-1); }), "Min must be less than max.");
    EXPECT_EQ(r.max(), 0);
}

TEST(RangeTest, ComparisonsFollowTheElementType)
{
    Range<std::int8_t> s(0, 10);
    EXPECT_EQ(rangeErrorOf([&] { s.setMax(-1); }), "Min must be less than max.");
    EXPECT_EQ(s.max(), 10);

    // 200 as uint8 is above 10, as int8 it would be negative.
    Range<std::uint8_t> u(0, 10);
    EXPECT_EQ(rangeErrorOf([&] { u.setMin(200); }), "Min must be less than max.");
    u.setMax(200);
    EXPECT_EQ(u.max(), 200);
}

TEST(RangeTest, ConstructionDoesNotTestAndNanIsAccepted)
{
    // Crossed ends are stored as given, without an exception.
    Range<double> crossed(5.0, 1.0);
    EXPECT_EQ(crossed.min(), 5.0);
    EXPECT_EQ(crossed.max(), 1.0);

    Range<float> f(0.0f, 1.0f);
    // Comparisons with NaN are false, so the crossing test does not refuse it.
    f.setMin(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isnan(f.min()));
    f.setMax(-3.0f);  // nothing compares less than NaN
    EXPECT_EQ(f.max(), -3.0f);
}

}  // namespace
