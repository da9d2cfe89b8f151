/*
 * Checks the version value from the outside: text goes through the constructor, and the result is
 * judged by what str() prints or by the comparison operators. Parsing and ordering are driven by
 * tables whose rows each hold an input and its expected outcome, so a new case usually needs only
 * a new row. The remaining tests cover numbers that overflow, both assignments and texts near the
 * length limit. The tests share only constant tables and can run in any order.
 */
#include "version/version.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <utility>

namespace {

struct ParseCase {
    std::string text;
    std::string str;  // what the parsed value prints
};

// The parsed fields are checked through str(), which writes all four.
const ParseCase kParseCases[] = {
    {"v1.2.3-4", "v1.2.3-4"},
    {"v1.2.3-4-gabc12", "v1.2.3-4"},
    {"v1.2.3", "v1.2.3-0"},
    {"v0.0.0", "v0.0.0-0"},
    {"v1.2.34", "v1.2.34-0"},  // group 3 takes every digit
    {"v1.2.3-abc", "v1.2.3-0"},
    {"v01.002.0003-04", "v1.2.3-4"},
    {"v1.2.3-2147483647", "v1.2.3-2147483647"},
    // "." stands for any character, digits included.
    {"v1x2_3", "v1.2.3-0"},
    {"v12345", "v1.3.5-0"},
    {"v1.2.3-4-5", "v1.2.3-4"},
    {"v1.2.3--4", "v1.2.3-0"},  // the second "-" opens the tail, which takes the 4
    // No match: 0.0.0-0.
    {"1.2.3-4", "v0.0.0-0"},
    {"V1.2.3-4", "v0.0.0-0"},
    {"v1.2.3-4 ", "v0.0.0-0"},
    {"v1.2.3-4-ABC", "v0.0.0-0"},
    {"", "v0.0.0-0"},
    {"v1.2", "v0.0.0-0"},
    {"v1\n2.3", "v0.0.0-0"},  // "." stops at a line break
    {" v1.2.3", "v0.0.0-0"},
};

TEST(Version, ParsesAndPrintsEachCase)
{
    // "v12345" prints v1.3.5-0 because each "." must consume a character: 2 and 4 act as
    // separators, leaving one digit for each group.
    for (const ParseCase& c : kParseCases) {
        EXPECT_EQ(zb::Version(c.text).str(), c.str) << "text \"" << c.text << "\"";
    }
}

TEST(Version, NumberBeyondInt32Throws)
{
    // One more than the largest signed 32-bit value, 2147483647, which the parse table accepts as
    // a build.
    const std::string tooBig = "2147483648";
    const std::string texts[] = {
        "v" + tooBig + ".2.3-4",
        "v1." + tooBig + ".3-4",
        "v1.2." + tooBig + "-4",
        "v1.2.3-" + tooBig,
        "v1.2.3-" + std::string(200, '9') + "-x",
    };
    for (const std::string& text : texts) {
        // The braces matter: as a statement, zb::Version(text) would declare a variable named text
        // instead of parsing the string.
        EXPECT_THROW(zb::Version{text}, std::out_of_range) << "text \"" << text << "\"";
    }
}

TEST(Version, KitVersionIsZero)
{
    EXPECT_EQ(zb::version().str(), "v0.0.0-0");
    EXPECT_EQ(zb::version(), zb::Version("v0.0.0"));
    EXPECT_EQ(zb::Version("1.2.3"), zb::Version("v0.0.0"));
}

TEST(Version, BothAssignmentsCopyTheFields)
{
    zb::Version source("v1.2.3-4");
    zb::Version copied("v0.0.0");
    EXPECT_EQ(&(copied = source), &copied);
    EXPECT_EQ(copied.str(), "v1.2.3-4");

    zb::Version moved("v0.0.0");
    EXPECT_EQ(&(moved = std::move(source)), &moved);
    EXPECT_EQ(moved.str(), "v1.2.3-4");
    // Move assignment forwards to copy assignment, so the source keeps its fields.
    EXPECT_EQ(source.str(), "v1.2.3-4");
}

struct OrderCase {
    const char* a;
    const char* b;
    // All six results are spelled out because the order is partial: for 1.3.0 against 2.0.0, major
    // allows <= but minor 3 > 0 forbids it, and the reverse fails on major, so a false < does not
    // imply >=.
    bool eq, ne, lt, le, gt, ge;
};

const OrderCase kOrderCases[] = {
    // a          b          ==     !=     <      <=     >      >=
    {"v1.2.3-4", "v1.2.3-4", true, false, false, true, false, true},
    {"v1.2.3-4", "v1.2.4-4", false, true, true, true, false, false},
    {"v2.0.0-1", "v2.0.0-0", false, true, false, false, true, true},
    {"v1.2.3", "v2.3.4-5", false, true, true, true, false, false},
    // Incomparable pairs: only != holds.
    {"v1.3.0", "v2.0.0", false, true, false, false, false, false},
    {"v2.0.0", "v1.3.0", false, true, false, false, false, false},
    {"v1.2.3-9", "v1.2.4-0", false, true, false, false, false, false},
};

TEST(Version, OrdersFieldByField)
{
    for (const OrderCase& c : kOrderCases) {
        const zb::Version a(c.a), b(c.b);
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        EXPECT_EQ(a == b, c.eq);
        EXPECT_EQ(a != b, c.ne);
        EXPECT_EQ(a < b, c.lt);
        EXPECT_EQ(a <= b, c.le);
        EXPECT_EQ(a > b, c.gt);
        EXPECT_EQ(a >= b, c.ge);
    }
}

struct LongCase {
    const char* name;
    std::string text;
    std::string str;
};

// Texts that drive a backtracking matcher into exponential time or deep recursion; the value is
// what counts here, the time is shown by the benchmark.
TEST(Version, LongAndCraftedTextsGiveTheirValue)
{
    const std::string digits200(200, '7');
    const std::string digits80(80, '1');
    // The limit is 256 characters: "v1.2.3-4-" takes 9, so 247 more letters still match and 248 do
    // not. The 240 zeros before 56 do not overflow, since leading zeros add nothing to the value.
    const LongCase cases[] = {
        {"100000 characters", "v1.2.3-" + std::string(100000 - 7, '4'), "v0.0.0-0"},
        {"digits then a stray character", "v1.2.3-" + digits200 + "!", "v0.0.0-0"},
        {"long runs between the dots", "v" + digits80 + "." + digits80 + "." + digits80 + "!", "v0.0.0-0"},
        {"only digits", "v" + std::string(254, '1') + "!", "v0.0.0-0"},
        {"upper case at the end", "v1.2.3-" + std::string(240, '0') + "-A", "v0.0.0-0"},
        {"long build that matches", "v1.2.3-" + std::string(240, '0') + "56-abc", "v1.2.3-56"},
        {"long tail that matches", "v1.2.3-4-" + std::string(247, 'a'), "v1.2.3-4"},
        {"one character too long", "v1.2.3-4-" + std::string(248, 'a'), "v0.0.0-0"},
    };
    for (const LongCase& c : cases) {
        EXPECT_EQ(zb::Version(c.text).str(), c.str) << c.name << " (" << c.text.size() << " characters)";
    }
}

}  // namespace
