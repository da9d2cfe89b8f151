/*
 * Writes serial numbers to temporary files, lets SerialParser read them, and checks the camera
 * values it derives together with the exact text it prints. The helpers parseText and parse turn
 * one text or path into a Result, which the table-driven tests compare with their rows. Printed
 * text counts as part of the behaviour: a recognised number prints nothing, a problem prints one
 * line.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "io/serial_parser.h"
#include "testing/temp_dir.h"
#include "testing/stream_capture.h"

namespace {

using zb::io::SerialParser;
using zb::testing::TempDir;

const std::string kSuffix = ", assuming Tarsel Xavier NX";

// Copies the representation so that the aspect is compared bit for bit, without a tolerance.
std::uint32_t bits(float f)
{
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

struct Result {
    float fov;
    float aspect;
    size_t resolution;
    std::string out;
};

Result parse(const std::string& path)
{
    // Must exist before the parser, whose constructor already reports problems; the braces below
    // evaluate left to right, so the output is read last.
    zb::testing::StreamCapture capture;
    SerialParser parser(path);
    return {parser.fieldOfView(), parser.aspect(), parser.maxMatchingResolution(), capture.out()};
}

Result parseText(const std::string& text)
{
    TempDir dir;
    {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before it is parsed.
        std::ofstream(dir / "serial") << text;
    }
    return parse(dir / "serial");
}

TEST(SerialParserTest, ModelNumbersOfTheCurrentFormat)
{
    struct Case {
        std::string text;
        float fov;
        size_t resolution;
    };
    // The two characters after the leading 2 select the row: "213000000001" has model number 13,
    // giving 180 degrees and 2048.
    const Case cases[] = {
        {"212000000001", 90.0f, 4096},                 // Fov90, XavierNX
        {"211000000001", 90.0f, 2048},                 // Fov90, OtherBoard
        {"213000000001", 180.0f, 2048},                // Fov180, OtherBoard
        {"214000000001", 180.0f, 4096},                // Fov180, XavierNX
        {"  \n\t211ABCDEFGHIJK\n", 90.0f, 2048},       // leading blanks skipped, longer numbers fine
        {"211000000001 215000000001\n", 90.0f, 2048},  // only the first token counts
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result r = parseText(c.text);
        EXPECT_EQ(r.fov, c.fov);
        EXPECT_EQ(r.resolution, c.resolution);
        EXPECT_EQ(bits(r.aspect), 0x3FA9C4B7u);
        EXPECT_EQ(r.out, "");
    }
}

// Every other case keeps the fallback (180 degrees on the Xavier NX board) and says why.
TEST(SerialParserTest, ProblemsAreReportedAndTheFallbackStays)
{
    struct Case {
        std::string text;
        std::string line;
    };
    // Length is judged before format: "11111111111" starts with the old format's 1 but has 11
    // characters, so it is reported as too short.
    const Case cases[] = {
        {"215000000001", "unknown model number 15"},      {"2AB000000001", "unknown model number AB"},
        {"21200000000", "serial number too short"},  // 11 characters
        {"11111111111", "serial number too short"},       {"", "serial number too short"},
        {"  \n\n  \t", "serial number too short"},        {"112000000001", "old serial-number format detected"},
        {"312000000001", "unknown serial number format"}, {"x12000000001", "unknown serial number format"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Result r = parseText(c.text);
        EXPECT_EQ(r.out, c.line + kSuffix + "\n");
        EXPECT_EQ(r.fov, 180.0f);
        EXPECT_EQ(bits(r.aspect), 0x3FA9C4B7u);
        EXPECT_EQ(r.resolution, 4096u);
    }
}

TEST(SerialParserTest, AMissingFileIsReported)
{
    TempDir dir;
    const Result r = parse(dir / "missing");
    EXPECT_EQ(r.out, "couldn't open serial file" + kSuffix + "\n");
    EXPECT_EQ(r.fov, 180.0f);
    EXPECT_EQ(r.resolution, 4096u);
}

TEST(SerialParserTest, AssignmentCopiesTheResult)
{
    TempDir dir;
    {
        std::ofstream(dir / "a") << "211000000001";
    }
    zb::testing::StreamCapture capture;
    SerialParser parsed(dir / "a");
    // Starts from the fallback of 180 degrees and 4096, so 90 and 2048 below can only have come
    // from the assignment.
    SerialParser fallback(dir / "missing");
    fallback = parsed;
    EXPECT_EQ(fallback.fieldOfView(), 90.0f);
    EXPECT_EQ(fallback.maxMatchingResolution(), 2048u);
}

}  // namespace
