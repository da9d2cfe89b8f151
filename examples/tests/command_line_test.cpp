// The example programs' numbers: the whole text, in range, or nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "examples/command_line.h"

namespace {

TEST(CommandLineTest, TakesAWholeDecimalNumberInItsRangeAndNothingElse)
{
    struct Case {
        std::string text;
        bool taken;
        std::int64_t value;
    };
    // The refusals cover one past the upper bound (65536), signs, blanks on either side, trailing
    // text and a number too large for 64 bits. "007" is read as decimal, leading zeros and all.
    const std::vector<Case> cases = {
        {"0", true, 0},      {"65535", true, 65535}, {"300", true, 300}, {"007", true, 7},
        {"65536", false, 0}, {"-1", false, 0},       {"", false, 0},     {"abc", false, 0},
        {"12abc", false, 0}, {"12 ", false, 0},      {" 12", false, 0},  {"+12", false, 0},
        {"1e3", false, 0},   {"12.0", false, 0},     {"0x10", false, 0}, {"99999999999999999999", false, 0},
    };
    for (const Case& c : cases) {
        // -42 lies outside the range 0 to 65535, so finding it afterwards shows that a refused
        // text leaves the caller's variable untouched.
        std::int64_t value = -42;
        EXPECT_EQ(examples::parseInteger(c.text, 0, 65535, value), c.taken) << '"' << c.text << '"';
        EXPECT_EQ(value, c.taken ? c.value : -42) << '"' << c.text << '"';
    }
}

}  // namespace
