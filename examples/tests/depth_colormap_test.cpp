// The colour-map example run as its program runs it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <opencv2/imgcodecs.hpp>

#include "examples/depth_colormap.h"
#include "testing/stream_capture.h"
#include "testing/temp_dir.h"

namespace {

// Builds the argv a program would get. The name goes in before the pointers are taken, because
// inserting moves the strings; args must then stay unchanged until run returns. The closing null
// pointer is not counted in argc.
int runExample(std::vector<std::string> args)
{
    args.insert(args.begin(), "depth_colormap");
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    return depth_colormap::run(static_cast<int>(args.size()), argv.data());
}

TEST(DepthColormapTest, RefusesOptionsItCannotTakeWithALineThatNamesThem)
{
    struct Case {
        std::vector<std::string> args;
        std::string line;  // on the standard error stream
    };
    // Each of these is refused while the options are parsed, before a plug-in is loaded. 5000 and
    // 3000 are both in range alone; the pair fails only in the comparison after the last option.
    const std::vector<Case> cases = {
        {{"--min", "abc"}, "depth_colormap: --min takes a distance in millimetres from 0 to 65535, not \"abc\""},
        {{"--max", "xyz"}, "depth_colormap: --max takes a distance in millimetres from 0 to 65535, not \"xyz\""},
        {{"--max", "70000"}, "depth_colormap: --max takes a distance in millimetres from 0 to 65535, not \"70000\""},
        {{"--min", "5000", "--max", "3000"}, "depth_colormap: --min 5000 lies above --max 3000"},
        {{"--size", "640x480junk"},
         "depth_colormap: --size takes WxH with sides from 1 to 8192, for example 640x480, not \"640x480junk\""},
        {{"--size", "0x480"},
         "depth_colormap: --size takes WxH with sides from 1 to 8192, for example 640x480, not \"0x480\""},
        {{"--output", "missing/out.png"}, "depth_colormap: cannot write missing/out.png: no such folder missing"},
        {{"--plugins", "missing"}, "depth_colormap: missing: no such folder"},
    };
    for (const Case& c : cases) {
        zb::testing::StreamCapture capture;
        EXPECT_EQ(runExample(c.args), 1) << c.line;
        // Comparing the whole list also fails if a second line follows the expected one.
        EXPECT_EQ(capture.errLines(), std::vector<std::string>{c.line});
        EXPECT_EQ(capture.out(), "");
    }
}

// The example's scene has a window in its wall, through which nothing is measured: black, not
// the navy that jet gives its near end, while everything measured is coloured.
TEST(DepthColormapTest, ShowsPixelsWithoutADistanceInBlack)
{
    zb::testing::TempDir dir;
    const std::string output = dir / "out.png";
    zb::testing::StreamCapture capture;
    ASSERT_EQ(runExample({"--output", output, "--size", "160x120"}), 0) << capture.err();
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{output});
    // PNG keeps pixel values exactly, so the black pixels can be compared without a tolerance.
    const cv::Mat image = cv::imread(output, cv::IMREAD_COLOR);
    ASSERT_EQ(image.size(), cv::Size(160, 120));
    // at takes row, then column. With f = 0.8 * 160 = 128, column 110 and row 35 meet the wall
    // plane at x = 6000 * 30 / 128 = 1406 and y = 6000 * -25 / 128 = -1172, inside the window; the
    // ray misses both spheres and the floor, so trace gives 0.
    EXPECT_EQ(image.at<cv::Vec3b>(35, 110), cv::Vec3b(0, 0, 0)) << "the window in the wall";
    // Column 80 is the middle, so x is 0 and both spheres are missed; the floor is met about 3298
    // mm along the ray, well before the wall.
    EXPECT_NE(image.at<cv::Vec3b>(110, 80), cv::Vec3b(0, 0, 0)) << "the floor";
    EXPECT_NE(image.at<cv::Vec3b>(60, 40), cv::Vec3b(0, 0, 0)) << "the wall";
}

}  // namespace
