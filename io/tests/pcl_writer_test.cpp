/*
 * Checks a node that pairs a point cloud with an image and writes the coloured points as a text
 * PLY file. A test sets the directory, initialises the node, sends a message to "pcl" and one to
 * "image", then compares the whole file with the lines built by plyFile. The message that
 * completes a pair triggers the write within its own send, so the file or the captured report can
 * be looked at straight away. Two pieces of state carry over between messages: what is held on one
 * input until its partner arrives, and whether init has succeeded since the last deinit.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "framework/node.h"
#include "framework/property.h"
#include "io/pcl_writer.h"
#include "io/tests/strided_image.h"
#include "testing/temp_dir.h"
#include "io/tests/tiny_disk.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace {

using zb::io::PCLWriter;
using zb::io::testing::TinyDisk;
using zb::testing::TempDir;
using Cloud = PCLWriter::Cloud;
using Image = PCLWriter::Image;
using P = zb::types::Point3d<float>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The property order is the column order of a vertex line: x, y, z, red, green, blue. With zero
// faces, nothing but the vertex lines follows end_header.
const std::vector<std::string> kHeaderAfterCount = {"property float x",
                                                    "property float y",
                                                    "property float z",
                                                    "property uchar red",
                                                    "property uchar green",
                                                    "property uchar blue",
                                                    "element face 0",
                                                    "property list uchar int vertex_indices",
                                                    "end_header"};

// The result is the complete expected file, so a comparison also catches surplus lines: two
// vertices make 4 + 9 + 2 = 15 lines. The count is passed on its own and has to agree with the
// number of vertex lines.
std::vector<std::string> plyFile(std::size_t count, const std::vector<std::string>& vertices)
{
    std::vector<std::string> lines = {"ply", "format ascii 1.0", "comment VCGLIB generated",
                                      "element vertex " + std::to_string(count)};
    lines.insert(lines.end(), kHeaderAfterCount.begin(), kHeaderAfterCount.end());
    lines.insert(lines.end(), vertices.begin(), vertices.end());
    return lines;
}

// Binary mode keeps carriage returns visible to the test that looks for them. A file that cannot
// be opened gives an empty string.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<std::string> readLines(const std::string& path)
{
    return zb::testing::StreamCapture::lines(readText(path));
}

// Points fill the cloud row by row: with 2 columns, point 3 lands at row 3 / 2 = 1, column 3 % 2 =
// 1. There must be no more points than cells; cells left over keep what the constructor gave them.
Cloud cloudOf(std::size_t rows, std::size_t cols, const std::vector<P>& points)
{
    Cloud cloud(rows, cols);
    for (std::size_t i = 0; i < points.size(); ++i)
        cloud(i / cols, i % cols) = points[i];
    return cloud;
}

// Filled in the same order as cloudOf, so pixel i colours point i when both have the same shape.
// Values are cut to a byte and should stay within 0 to 255.
Image imageOf(std::size_t rows, std::size_t cols, const std::vector<std::array<int, 3>>& pixels)
{
    Image image(rows, cols);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        zb::uint8* px = &image(i / cols, i % cols);
        for (int k = 0; k < 3; ++k)
            px[k] = static_cast<zb::uint8>(pixels[i][static_cast<std::size_t>(k)]);
    }
    return image;
}

// One value serves all three channels, so a vertex line coloured with the value 7 ends in "7 7 7".
Image uniform(std::size_t rows, std::size_t cols, zb::uint8 value)
{
    return Image(rows, cols, value);
}

// A writer node on a directory, initialised unless the test is about init.
struct Rig : zb::testing::BodyRig<PCLWriter> {
    explicit Rig(const std::string& directory, bool initialise = true)
    {
        // The directory has to be set before init, which creates it and fails on an empty one. A
        // failed init marks the test as failed but does not stop it.
        body().setDirectory(directory);
        if (initialise) {
            EXPECT_TRUE(node.init());
        }
    }
};

// The cloud's timestamp does not reach the file name, so it may be left at 0.
void sendCloud(Rig& rig, const Cloud& cloud, std::int64_t t = 0)
{
    rig.send("pcl", t, cloud);
}
// The image's timestamp names the file, so the caller has to choose it.
void sendImage(Rig& rig, const Image& image, std::int64_t t)
{
    rig.send("image", t, image);
}

// A missing directory throws here, so it has to exist even when a test expects an empty list.
std::vector<std::string> filesIn(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(PCLWriterTest, PortsAndProperty)
{
    // Ports and properties can be looked at without init, which would fail on this empty
    // directory.
    Rig rig("", false);
    ASSERT_NE(rig.node.input("pcl"), nullptr);
    EXPECT_EQ(rig.node.input("pcl")->typeName(), "zb::types::Matrix<zb::types::Point3d<float>, 1>");
    ASSERT_NE(rig.node.input("image"), nullptr);
    EXPECT_EQ(rig.node.input("image")->typeName(), "zb::types::Matrix<uint8, 3>");
    ASSERT_NE(rig.node.property("directory"), nullptr);
    EXPECT_TRUE(rig.node.outputs().empty());
}

// Points without a distance or beyond the largest one are left out; the rest keep their pixel's
// colour, in red, green, blue order.
TEST(PCLWriterTest, WritesQualifyingPointsWithTheirPixelsColour)
{
    TempDir dir;
    Rig rig(dir / "out");
    // The second point is NaN and the third lies beyond the default limit of 15000. The fourth
    // still takes the fourth pixel, so colours go by a point's place in the cloud and not by its
    // place in the file.
    sendCloud(rig, cloudOf(2, 2, {{0, 0, 1000}, {kNaN, kNaN, kNaN}, {20000, 0, 0}, {0, 0, 0}}));
    sendImage(rig, imageOf(2, 2, {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}, {1, 2, 3}}), 77);
    EXPECT_EQ(readLines(dir / "out/77.ply"), plyFile(2, {"0 0 1000 10 20 30", "0 0 0 1 2 3"}));
    const std::string text = readText(dir / "out/77.ply");
    // Checked on the raw text, because a comparison of split lines need not show how the last line
    // ends.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(PCLWriterTest, LargestDistanceAndNumberFormat)
{
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::optional<std::size_t> maxDist;  // none: the default
        std::vector<P> points;
        std::vector<std::string> vertices;
    };
    // The limit is inclusive: with 10, the point (6, 8, 0) has 36 + 64 = 100 = 10² and stays. In
    // the rounding case the second point's 8192² = 2^26 lifts its sum to 2^48 + 2^26, one float
    // step above the rounded limit. 1e20 squared exceeds the largest float, yet the largest limit
    // must keep that point while it leaves out infinite and NaN coordinates.
    const Case cases[] = {
        {"the default reaches exactly 15000", std::nullopt, {{15000, 0, 0}, {15001, 0, 0}}, {"15000 0 0 7 7 7"}},
        {"zero keeps only the origin", 0, {{0, 0, 0}, {0, 0, 1}, {-0.0f, 0, 0}}, {"0 0 0 7 7 7", "-0 0 0 7 7 7"}},
        {"zero without the origin", 0, {{1, 0, 0}, {kNaN, 0, 0}}, {}},
        {"partly NaN points never qualify", 10, {{kNaN, 0, 0}, {0, kNaN, 0}, {0, 0, kNaN}, {6, 8, 0}}, {"6 8 0 7 7 7"}},
        {"six significant digits, as a stream writes floats",
         3000000,
         {{1500, -250.5f, 123.4567f}, {1.5e-05f, 2.5e+06f, 0.1f}, {-1, 999999.5f, 0}},
         {"1500 -250.5 123.457 7 7 7", "1.5e-05 2.5e+06 0.1 7 7 7", "-1 1e+06 0 7 7 7"}},
        // The exact square 2^48 + 2^25 + 1 rounds to 2^48 + 2^25, the sum of the first point;
        // squared as a float, 2^24 + 1 would give 2^48 and leave it out.
        {"the square is rounded once",
         16777217,
         {{16777216, 5793, 0}, {16777216, 8192, 0}},
         {"1.67772e+07 5793 0 7 7 7"}},
        {"2^32 keeps what 2^32 - 1 keeps",
         std::size_t{1} << 32,
         {{0, 0, 1000}, {4e9f, 0, 0}, {5e9f, 0, 0}},
         {"0 0 1000 7 7 7", "4e+09 0 0 7 7 7"}},
        {"the largest distance keeps every finite point",
         std::numeric_limits<std::size_t>::max(),
         {{0, 0, 1}, {1e20f, 0, 0}, {kMax, -kMax, kMax}, {kInf, 0, 0}, {0, -kInf, 0}, {kNaN, 0, 0}},
         {"0 0 1 7 7 7", "1e+20 0 0 7 7 7", "3.40282e+38 -3.40282e+38 3.40282e+38 7 7 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Rig rig(dir.path());
        // Zero is a real limit, which keeps the origin alone, so "use the default" needs a state
        // of its own.
        if (c.maxDist)
            rig.body().setMaxDist(*c.maxDist);
        // A single row with one column per point keeps the lines of the file in the order of the
        // list.
        sendCloud(rig, cloudOf(1, c.points.size(), c.points));
        sendImage(rig, uniform(1, c.points.size(), 7), 1);
        EXPECT_EQ(readLines(dir / "1.ply"), plyFile(c.vertices.size(), c.vertices));
    }
}

// Every coordinate is written as a standard stream writes a float by default.
TEST(PCLWriterTest, CoordinatesAreWrittenAsAStreamWritesThem)
{
    std::vector<P> points;
    cv::RNG rng(11);
    for (int i = 0; i < 300; ++i) {
        // The scale runs from 10^-6 to 10^5 over twelve points, so x also falls below 10^-4, where
        // a stream changes to exponent notation.
        const float scale = std::pow(10.0f, static_cast<float>(i % 12) - 6.0f);
        points.push_back({static_cast<float>(rng.uniform(-1.0, 1.0)) * scale,
                          static_cast<float>(rng.uniform(-1.0, 1.0)),
                          static_cast<float>(i % 7 == 0 ? 1e-40 : rng.uniform(0.0, 10000.0))});
    }
    // The smallest subnormal, the smallest normal negated, and a value that six digits round up:
    // 14999.99 is written as 15000.
    points.push_back({std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::min(), 14999.99f});
    std::vector<std::string> vertices;
    for (const P& p : points) {
        std::ostringstream line;
        line << p.x << ' ' << p.y << ' ' << p.z << " 3 3 3";
        vertices.push_back(line.str());
    }
    TempDir dir;
    Rig rig(dir.path());
    // The default limit of 15000 would drop points whose scaled x comes near 100000, while the
    // test expects all 301 in the file.
    rig.body().setMaxDist(1000000);
    sendCloud(rig, cloudOf(1, points.size(), points));
    sendImage(rig, uniform(1, points.size(), 3), 2);
    EXPECT_EQ(readLines(dir / "2.ply"), plyFile(points.size(), vertices));
}

// Whichever message completes a pair writes it; the file holds the latest cloud and the latest
// image, and is named after the image.
TEST(PCLWriterTest, PairsTheLatestMessageOfEachInput)
{
    // The z value tells the two clouds apart in the file: 1 for near, 2 for far.
    const Cloud near = cloudOf(1, 1, {{0, 0, 1}});
    const Cloud far = cloudOf(1, 1, {{0, 0, 2}});
    {
        SCOPED_TRACE("two clouds, then an image");
        TempDir dir;
        Rig rig(dir.path());
        sendCloud(rig, near);
        sendCloud(rig, far);
        // Two messages on the same input make no pair; the later one takes the place of the
        // earlier.
        EXPECT_TRUE(filesIn(dir.path()).empty());
        sendImage(rig, uniform(1, 1, 5), 10);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"10.ply"});
        EXPECT_EQ(readLines(dir / "10.ply"), plyFile(1, {"0 0 2 5 5 5"}));
    }
    {
        SCOPED_TRACE("two images, then a cloud; then an image alone");
        TempDir dir;
        Rig rig(dir.path());
        sendImage(rig, uniform(1, 1, 5), 10);
        sendImage(rig, uniform(1, 1, 6), -5);
        // The timestamp 99 must leave no trace, as the file takes its name from the later image,
        // here -5.
        sendCloud(rig, near, 99);
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"-5.ply"});
        EXPECT_EQ(readLines(dir / "-5.ply"), plyFile(1, {"0 0 1 6 6 6"}));
        sendImage(rig, uniform(1, 1, 8), 11);  // the pair was used up: nothing to pair with
        EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"-5.ply"});
        // The lone image 11 was kept, though, and this cloud completes its pair.
        sendCloud(rig, far);
        EXPECT_EQ(readLines(dir / "11.ply"), plyFile(1, {"0 0 2 8 8 8"}));
    }
    {
        SCOPED_TRACE("the same timestamp again replaces the file");
        TempDir dir;
        Rig rig(dir.path());
        sendImage(rig, uniform(1, 1, 5), 3);
        sendCloud(rig, near);
        // The colour and the cloud both change, so the check fails if either is left over from the
        // first pair.
        sendImage(rig, uniform(1, 1, 9), 3);
        sendCloud(rig, far);
        EXPECT_EQ(readLines(dir / "3.ply"), plyFile(1, {"0 0 2 9 9 9"}));
    }
}

// Colours are read through the image's strides, so a view of every second pixel colours by the
// pixels it shows.
TEST(PCLWriterTest, ColoursHonourTheImagesLayout)
{
    TempDir dir;
    Rig rig(dir.path());
    Image view = zb::TestAccess<Image>::everySecondColumn(2, 2);
    // Each byte of the buffer is set to its own index, skipped pixels included, so a colour in the
    // file tells where it was read. The buffer is exposed as const, hence the cast.
    zb::uint8* values = const_cast<zb::uint8*>(view.buffer().data());
    for (std::size_t i = 0; i < view.buffer().size(); ++i)
        values[i] = static_cast<zb::uint8>(i);
    // A larger cloud than the view in neither direction; its rows are 2 wide.
    sendImage(rig, view, 4);
    sendCloud(rig, cloudOf(2, 2, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
    // Neighbouring pixels of the view lie 6 bytes apart and its rows 12, so the second point gets
    // 6 7 8. A reader that ignored the strides would give it 3 4 5.
    EXPECT_EQ(readLines(dir / "4.ply"), plyFile(4, {"1 0 0 0 1 2", "2 0 0 6 7 8", "3 0 0 12 13 14", "4 0 0 18 19 20"}));
}

// An image that does not cover the cloud is refused before a file is opened, and the pair is
// dropped, so the next pair starts afresh.
TEST(PCLWriterTest, AnImageSmallerThanTheCloudIsRefused)
{
    // Each size falls short in one direction and fits in the other, so the writer has to compare
    // both rows and columns.
    for (auto size : {std::pair<std::size_t, std::size_t>{1, 2}, {2, 1}}) {
        SCOPED_TRACE(std::to_string(size.first) + "x" + std::to_string(size.second));
        TempDir dir;
        Rig rig(dir.path());
        zb::testing::StreamCapture capture;
        sendCloud(rig, cloudOf(2, 2, {{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
        sendImage(rig, uniform(size.first, size.second, 1), 6);
        // The image came second and completed the pair, so the refusal is reported under its input
        // and not under "pcl".
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"Input image: Exception occured in callback function: the image does not "
                                           "cover the point cloud"});
        EXPECT_TRUE(filesIn(dir.path()).empty());
        // If image 6 were still held, this cloud would complete a pair with it and a file would
        // appear.
        sendCloud(rig, cloudOf(1, 1, {{1, 0, 0}}));
        EXPECT_TRUE(filesIn(dir.path()).empty());
        sendImage(rig, uniform(1, 1, 2), 7);
        EXPECT_EQ(readLines(dir / "7.ply"), plyFile(1, {"1 0 0 2 2 2"}));
    }
}

TEST(PCLWriterTest, InitCreatesTheDirectory)
{
    TempDir dir;
    {
        // Init has to create three nested levels in one go and print nothing about it.
        Rig rig(dir / "a/b/c", false);
        zb::testing::StreamCapture capture;
        EXPECT_TRUE(rig.node.init());
        EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
        EXPECT_EQ(capture.out(), "");
    }
    {
        Rig rig(dir / "a/b/c", false);  // exists already
        EXPECT_TRUE(rig.node.init());
    }
    {
        std::ofstream(dir / "file") << "x";
    }
    // A regular file in the place of the parent makes the creation fail, and init answers with
    // false and one printed line.
    Rig rig(dir / "file/sub", false);
    zb::testing::StreamCapture capture;
    EXPECT_FALSE(rig.node.init());
    EXPECT_EQ(capture.out(), "failed to create directory " + (dir / "file/sub") + "\n");
}

// A file that cannot be opened is reported instead of being lost without a word, and the pair is
// dropped as after a write.
TEST(PCLWriterTest, AFileThatCannotBeWrittenIsReported)
{
    TempDir dir;
    Rig rig(dir / "gone");
    // The rig's init created this directory. The write does not create it again, so opening the
    // file fails.
    std::filesystem::remove(dir / "gone");
    zb::testing::StreamCapture capture;
    sendCloud(rig, cloudOf(1, 1, {{1, 0, 0}}));
    sendImage(rig, uniform(1, 1, 2), 12);
    EXPECT_EQ(capture.outLines(),
              std::vector<std::string>{"failed to write point cloud file " + (dir / "gone/12.ply")});
    std::filesystem::create_directory(dir / "gone");
    // This image must find no partner: had the failed write kept its cloud, 13.ply would appear
    // now that the directory is back.
    sendImage(rig, uniform(1, 1, 2), 13);
    EXPECT_TRUE(filesIn(dir / "gone").empty());
}

// A file that does not fit on the disk is reported and removed, since its header would announce
// vertices that it lacks; the next pair is written once there is room again.
TEST(PCLWriterTest, AFullDiskLeavesNoCutOffFile)
{
    TinyDisk disk(64);
    if (!disk.available())
        GTEST_SKIP() << disk.why();
    disk.fill("filler", 60 * 1024);  // 4 KiB left
    Rig rig(disk.path());
    // A line such as "1 0 0 2 2 2" takes 12 bytes with its newline, so 2000 of them make 24000:
    // too much for the space left, little enough for the emptied disk.
    const Cloud cloud(1, 2000, P{1, 0, 0});  // some 24 KB of vertex lines
    zb::testing::StreamCapture capture;
    sendCloud(rig, cloud);
    sendImage(rig, uniform(1, 2000, 2), 1);
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"failed to write point cloud file " + (disk / "1.ply")});
    EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{"filler"});

    std::filesystem::remove(disk / "filler");
    // The cloud has to be sent again, because the failed write used up the pair.
    sendCloud(rig, cloud);
    sendImage(rig, uniform(1, 2000, 2), 2);
    EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{"2.ply"});
    EXPECT_EQ(readLines(disk / "2.ply"), plyFile(2000, std::vector<std::string>(2000, "1 0 0 2 2 2")));
}

// Each file goes into the directory set when its image arrives, also one set after init. Before a
// successful init, after a failed one, after deinit and while the directory is empty, every
// message is dropped with a line, and nothing is written at the root of the file system.
TEST(PCLWriterTest, WritesIntoTheDirectorySetNowOnlyWhileInitialised)
{
    const std::string stray = "/987654321.ply";  // "" + "/" + the timestamp
    // Any such file is removed further down, so the test must not begin with one that was there
    // before it.
    ASSERT_FALSE(std::filesystem::exists(stray));
    TempDir dir;
    Rig rig("", false);
    const Cloud cloud = cloudOf(1, 1, {{1, 0, 0}});
    const std::string notInitialised = "point cloud writer not initialised: message on input ";
    const std::string noDirectory = "point cloud writer has no directory: message on input ";
    {
        zb::testing::StreamCapture capture;
        sendCloud(rig, cloud);
        // The failed init leaves the node uninitialised, so the two messages after it are dropped
        // with the same line as the one before.
        EXPECT_FALSE(rig.node.init());
        sendCloud(rig, cloud);
        sendImage(rig, uniform(1, 1, 2), 987654321);
        EXPECT_EQ(capture.outLines(),
                  (std::vector<std::string>{notInitialised + "pcl dropped", "failed to create directory ",
                                            notInitialised + "pcl dropped", notInitialised + "image dropped"}));
    }

    rig.body().setDirectory(dir / "rec");
    ASSERT_TRUE(rig.node.init());
    // Init created rec alone. A directory chosen afterwards has to exist already, as the write
    // does not make it.
    std::filesystem::create_directory(dir / "other");
    rig.node.property("directory")->value()->fromString(dir / "other");
    sendCloud(rig, cloud);
    sendImage(rig, uniform(1, 1, 2), 1);
    EXPECT_TRUE(filesIn(dir / "rec").empty());
    EXPECT_EQ(filesIn(dir / "other"), std::vector<std::string>{"1.ply"});
    EXPECT_EQ(readLines(dir / "other/1.ply"), plyFile(1, {"1 0 0 2 2 2"}));

    {
        zb::testing::StreamCapture capture;
        // The node stays initialised here, so the messages are dropped for another reason and with
        // the other line.
        rig.body().setDirectory("");
        sendCloud(rig, cloud);
        sendImage(rig, uniform(1, 1, 2), 987654321);
        EXPECT_EQ(capture.outLines(),
                  (std::vector<std::string>{noDirectory + "pcl dropped", noDirectory + "image dropped"}));
        rig.body().setDirectory(dir / "rec");
        sendCloud(rig, cloud);  // nothing was held while the directory was empty
        // An image held from the spell without a directory would have paired with this cloud and
        // left a file in rec.
        EXPECT_TRUE(filesIn(dir / "rec").empty());
    }
    // remove returns true when there was a file to delete, so this line both checks for a stray
    // one and clears it away.
    const bool strayWritten = std::filesystem::remove(stray);
    EXPECT_FALSE(strayWritten);

    // A cloud is still waiting from the step before, so an image accepted after deinit might find
    // a partner; both messages below must be dropped instead.
    rig.node.deinit();
    zb::testing::StreamCapture capture;
    sendCloud(rig, cloud);
    sendImage(rig, uniform(1, 1, 2), 2);
    EXPECT_EQ(capture.outLines(),
              (std::vector<std::string>{notInitialised + "pcl dropped", notInitialised + "image dropped"}));
    EXPECT_TRUE(filesIn(dir / "rec").empty());
    EXPECT_EQ(filesIn(dir / "other"), std::vector<std::string>{"1.ply"});
}

// A message held at deinit is not paired with the next run's data.
TEST(PCLWriterTest, DeinitDropsTheHeldMessages)
{
    TempDir dir;
    // The new directory is set between deinit and init so that init creates it. The lambda returns
    // nothing, as ASSERT_TRUE needs a void function, and a failed assertion leaves the lambda but
    // not the test around it.
    const auto nextRun = [&](Rig& rig, const std::string& directory) {
        rig.node.deinit();
        rig.body().setDirectory(dir / directory);
        ASSERT_TRUE(rig.node.init());
    };
    {
        SCOPED_TRACE("a cloud held");
        Rig rig(dir / "a");
        sendCloud(rig, cloudOf(1, 1, {{1, 0, 0}}));
        nextRun(rig, "b");
        // With the old cloud still held, this image would be written at once with the point 1 0 0.
        // It waits instead, and the new cloud at 2 0 0 completes it.
        sendImage(rig, uniform(1, 1, 9), 200);
        EXPECT_TRUE(filesIn(dir / "b").empty());
        sendCloud(rig, cloudOf(1, 1, {{2, 0, 0}}));
        EXPECT_EQ(readLines(dir / "b/200.ply"), plyFile(1, {"2 0 0 9 9 9"}));
    }
    {
        SCOPED_TRACE("an image held");
        Rig rig(dir / "a");
        sendImage(rig, uniform(1, 1, 1), 100);
        nextRun(rig, "c");
        // If deinit had kept image 100, this cloud would complete its pair. It waits for image 200
        // instead, whose colour 9 then shows in the file.
        sendCloud(rig, cloudOf(1, 1, {{2, 0, 0}}));
        EXPECT_TRUE(filesIn(dir / "a").empty());
        sendImage(rig, uniform(1, 1, 9), 200);
        EXPECT_EQ(filesIn(dir / "c"), std::vector<std::string>{"200.ply"});
        EXPECT_EQ(readLines(dir / "c/200.ply"), plyFile(1, {"2 0 0 9 9 9"}));
    }
}

TEST(PCLWriterTest, DirectoryPropertyAnnouncesItsChangesTheSetterDoesNot)
{
    TempDir dir;
    Rig rig(dir.path(), false);
    int about = 0;
    int changed = 0;
    auto* property = rig.node.property("directory");
    property->onValueAboutToChange([&] { ++about; });
    property->onValueChanged([&] {
        // The handler reads the property back, so the new value has to be in place before the
        // change is announced.
        ++changed;
        EXPECT_EQ(property->value()->toString(), dir / "second");  // no deadlock: read outside the lock
    });
    property->value()->fromString(dir / "second");
    EXPECT_EQ(about, 1);
    EXPECT_EQ(changed, 1);
    // The body's setter changes the value that the property shows but leaves the count at 1:
    // listeners do not hear of it.
    rig.body().setDirectory(dir / "third");
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(property->value()->toString(), dir / "third");
    // The value set without an announcement takes full effect: init creates that directory and the
    // file goes there.
    ASSERT_TRUE(rig.node.init());
    sendCloud(rig, cloudOf(1, 1, {{1, 0, 0}}));
    sendImage(rig, uniform(1, 1, 2), 1);
    EXPECT_EQ(filesIn(dir / "third"), std::vector<std::string>{"1.ply"});
}

}  // namespace
