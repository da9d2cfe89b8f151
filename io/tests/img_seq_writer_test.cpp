/*
 * Drives an image-writing node through a test rig and checks what lands on disk and in the
 * captured output. A test sets directory, prefix and format, through the body's setters or the
 * node's text properties, then sends images to the "image" input and reads the directory back. The
 * outcome is looked at as soon as the send returns, so the tests rely on the write taking place
 * within that call. A StreamCapture has to exist before the send whose lines it is to hold. A
 * TempDir or TinyDisk is declared before the rig that writes into it, so it outlives the node.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/enum_value.h"
#include "framework/node.h"
#include "framework/property.h"
#include "io/img_seq_writer.h"
#include "io/tests/strided_image.h"
#include "testing/temp_dir.h"
#include "io/tests/tiny_disk.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace {

using zb::io::ImgSeqWriter;
using zb::io::testing::TinyDisk;
using zb::testing::TempDir;
using Image = ImgSeqWriter::Image;

// Every pixel different: red 10·row + column, green 100 + that, blue 200 − that.
Image gradient(std::size_t rows = 3, std::size_t cols = 4)
{
    // The values must fit a byte: the default size ends at pixel (2, 3) with 23, 123 and 177. More
    // than 10 columns would repeat pixels, as 10·0 + 10 equals 10·1 + 0.
    Image image(rows, cols);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            zb::uint8* px = &image(r, c);
            px[0] = static_cast<zb::uint8>(10 * r + c);
            px[1] = static_cast<zb::uint8>(100 + 10 * r + c);
            px[2] = static_cast<zb::uint8>(200 - 10 * r - c);
        }
    }
    return image;
}

// Noise, which no codec shrinks much: a 100 x 100 frame takes some 30 KB in every format.
Image noise(std::size_t rows, std::size_t cols, int seed)
{
    Image image(rows, cols);
    cv::Mat view = zb::types::toCvMat(image);
    // The fill goes through the view into the image's own pixels. The upper bound is exclusive, so
    // the values run from 0 to 255, and the same seed gives the same picture again.
    cv::RNG(static_cast<std::uint64_t>(seed)).fill(view, cv::RNG::UNIFORM, 0, 256);
    return image;
}

// A path that cannot be opened gives an empty string, so a comparison of two results needs proof
// that one of the files exists.
std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Format {
    ImgSeqWriter::ImageFormat format;
    const char* extension;
};
// Tests that loop over this table cover each format together with the extension its files must
// get.
const Format kFormats[] = {{ImgSeqWriter::BMP, ".bmp"}, {ImgSeqWriter::PNG, ".png"}, {ImgSeqWriter::JPG, ".jpg"}};

using Rig = zb::testing::BodyRig<ImgSeqWriter>;

void send(Rig& rig, const Image& image, std::int64_t timestamp)
{
    rig.send("image", timestamp, image);
}

// The error_code overload turns a missing directory into an empty list instead of an exception.
// Directory order is unspecified, hence the sort; expected lists must be in byte order, where "-"
// comes before the digits.
std::vector<std::string> filesIn(const std::string& directory)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
        names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ImgSeqWriterTest, PortsPropertiesAndDefaults)
{
    Rig rig;
    ASSERT_NE(rig.node.input("image"), nullptr);
    EXPECT_EQ(rig.node.input("image")->typeName(), "zb::types::Matrix<uint8, 3>");
    EXPECT_TRUE(rig.node.outputs().empty());
    EXPECT_EQ(rig.body().directory(), "");
    EXPECT_EQ(rig.body().prefix(), "");
    EXPECT_EQ(rig.body().imageFormat(), ImgSeqWriter::BMP);
    auto* format = rig.node.property("format");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->value()->toString(), "BMP");
    // The list of names belongs to the concrete enum value, so the cast has to succeed before the
    // map can be compared.
    const auto* names = dynamic_cast<const zb::EnumValue*>(format->value());
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->names(), (std::map<int, std::string>{{0, "BMP"}, {1, "PNG"}, {2, "JPG"}}));
    for (const char* name : {"directory", "prefix", "format"}) {
        EXPECT_EQ(rig.node.property(name)->label(), "") << name;
        EXPECT_EQ(rig.node.property(name)->description(), "") << name;
    }
}

TEST(ImgSeqWriterTest, FileNamesFromDirectoryPrefixTimestampAndFormat)
{
    struct Case {
        const char* prefix;
        const char* format;
        std::vector<std::int64_t> timestamps;
        std::vector<std::string> files;
    };
    // The files are listed as filesIn sorts them, so -3 comes before 7. 9007199254740993 is 2^53 +
    // 1, which a double cannot hold: a detour through one would name the file
    // 9007199254740992.bmp.
    const Case cases[] = {
        {"cam0_", "JPG", {7, -3}, {"cam0_-3.jpg", "cam0_7.jpg"}},
        {"left_", "PNG", {1500}, {"left_1500.png"}},
        {"", "BMP", {0, 9007199254740993LL}, {"0.bmp", "9007199254740993.bmp"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        TempDir dir;
        Rig rig;
        // The directory does not exist yet; the first image makes the writer create it.
        rig.node.property("directory")->value()->fromString(dir / "rec");
        rig.node.property("prefix")->value()->fromString(c.prefix);
        rig.node.property("format")->value()->fromString(c.format);
        zb::testing::StreamCapture capture;
        for (std::int64_t t : c.timestamps)
            send(rig, gradient(), t);
        EXPECT_EQ(filesIn(dir / "rec"), c.files);
        EXPECT_EQ(capture.out(), "");
        for (const std::string& file : c.files)
            EXPECT_FALSE(cv::imread(dir / ("rec/" + file)).empty()) << file;
    }
}

// The file holds the payload's red, green and blue at each pixel; a second image with the same
// timestamp replaces the first.
TEST(ImgSeqWriterTest, PixelsKeepTheirColoursAndTheLaterImageWins)
{
    // JPG is left out because it is lossy and would not give back the exact values.
    for (ImgSeqWriter::ImageFormat format : {ImgSeqWriter::BMP, ImgSeqWriter::PNG}) {
        SCOPED_TRACE(format);
        TempDir dir;
        Rig rig;
        rig.body().setDirectory(dir.path());
        rig.body().setImageFormat(format);
        send(rig, Image(3, 4, 9), 5);
        send(rig, gradient(), 5);
        const std::string file = dir / (format == ImgSeqWriter::BMP ? "5.bmp" : "5.png");
        ASSERT_EQ(filesIn(dir.path()).size(), 1u);
        // Unchanged mode keeps the stored depth and channel count, so the type check below tests
        // the file and not a conversion by imread.
        const cv::Mat bgr = cv::imread(file, cv::IMREAD_UNCHANGED);
        ASSERT_EQ(bgr.type(), CV_8UC3);
        ASSERT_EQ(bgr.rows, 3);
        ASSERT_EQ(bgr.cols, 4);
        const Image expected = gradient();
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 4; ++c) {
                const zb::uint8* px = &expected(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
                // OpenCV holds blue first, so the payload's channels are compared in reverse: at
                // (2, 3) the payload 23, 123, 177 must read as (177, 123, 23).
                EXPECT_EQ(bgr.at<cv::Vec3b>(r, c), cv::Vec3b(px[2], px[1], px[0])) << r << "," << c;
            }
        }
    }
}

TEST(ImgSeqWriterTest, RefusedImagesAreReportedByTheInputAndNothingIsWritten)
{
    TempDir dir;
    Rig rig;
    rig.body().setDirectory(dir.path());
    const std::string prefix = "Input image: Exception occured in callback function: ";
    zb::testing::StreamCapture capture;
    // The format is still the default here, so the stride is the sole reason for this refusal.
    send(rig, zb::TestAccess<Image>::everySecondColumn(2, 2), 1);
    // 3 lies one past JPG, the last named value. Two images follow, since the refusal must be
    // repeated for the second and not just made once.
    rig.body().setImageFormat(static_cast<ImgSeqWriter::ImageFormat>(3));
    send(rig, gradient(), 2);
    send(rig, gradient(), 3);
    EXPECT_EQ(capture.outLines(), (std::vector<std::string>{
                                      prefix + "Stride x must be equal to the number of channels. Clone matrix first.",
                                      prefix + "unknown image format", prefix + "unknown image format"}));
    EXPECT_TRUE(filesIn(dir.path()).empty());
    EXPECT_THROW(rig.node.property("format")->value()->toString(), std::out_of_range);  // no name for 3
}

TEST(ImgSeqWriterTest, TheDirectoryIsMadeWhenAnImageFindsItMissing)
{
    TempDir dir;
    Rig rig;
    rig.body().setDirectory(dir / "a/b");
    send(rig, gradient(), 1);
    EXPECT_EQ(filesIn(dir / "a/b"), std::vector<std::string>{"1.bmp"});
    // Both levels go, along with 1.bmp, so the writer has to look for the directory again at the
    // next image and not once per run.
    std::filesystem::remove_all(dir / "a");
    send(rig, gradient(), 2);
    EXPECT_EQ(filesIn(dir / "a/b"), std::vector<std::string>{"2.bmp"});
}

TEST(ImgSeqWriterTest, ADirectoryThatCannotBeMadeIsReportedForEveryImage)
{
    TempDir dir;
    {
        // A regular file where a parent directory is needed makes the creation fail. The temporary
        // stream closes at the end of the statement, so the file is complete before the writer
        // runs.
        std::ofstream(dir / "file") << "x";
    }
    Rig rig;
    rig.body().setDirectory(dir / "file/rec");
    zb::testing::StreamCapture capture;
    send(rig, gradient(), 1);
    send(rig, gradient(), 2);
    const std::string line = "failed to create record directory " + (dir / "file/rec");
    EXPECT_EQ(capture.outLines(), (std::vector<std::string>{line, line}));
    std::filesystem::remove(dir / "file");
    send(rig, gradient(), 3);  // the next image tries again
    EXPECT_EQ(filesIn(dir / "file/rec"), std::vector<std::string>{"3.bmp"});

    // The empty default names no directory: nothing goes to "/" + the file name.
    Rig unset;
    send(unset, gradient(), 987654321);
    EXPECT_EQ(capture.outLines().back(), "failed to create record directory ");
    EXPECT_FALSE(std::filesystem::exists("/987654321.bmp"));
}

// Each file holds what the codecs write of the image with their default settings.
TEST(ImgSeqWriterTest, FilesHoldTheCodecsDefaultEncoding)
{
    const Image image = noise(20, 30, 1);
    cv::Mat bgr;
    cv::cvtColor(zb::types::toCvMat(image), bgr, cv::COLOR_RGB2BGR);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        TempDir dir;
        Rig rig;
        rig.body().setDirectory(dir / "rec");
        rig.body().setImageFormat(f.format);
        send(rig, image, 1);
        // The reference lies beside rec, out of the writer's way. Its write is asserted because
        // readBytes gives an empty string for a missing file, and two missing files would compare
        // equal.
        ASSERT_TRUE(cv::imwrite(dir / (std::string("reference") + f.extension), bgr));
        EXPECT_EQ(readBytes(dir / (std::string("rec/1") + f.extension)),
                  readBytes(dir / (std::string("reference") + f.extension)));
    }
}

// The disk fills up: every image that does not fit is reported and leaves no file, cut off or
// empty, and recording goes on once there is room again.
TEST(ImgSeqWriterTest, AFullDiskLeavesNoCutOffFiles)
{
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.extension);
        TinyDisk disk(64);
        if (!disk.available())
            GTEST_SKIP() << disk.why();
        // A frame holds 100 · 100 · 3 = 30000 bytes of noise, far more than the 4096 left but well
        // within the disk once the filler is gone.
        disk.fill("filler", 60 * 1024);  // 4 KiB left
        Rig rig;
        rig.body().setDirectory(disk.path());
        rig.body().setImageFormat(f.format);
        zb::testing::StreamCapture capture;
        std::vector<std::string> lines;
        for (int t = 1; t <= 5; ++t) {
            send(rig, noise(100, 100, t), t);
            // Each image adds one expected line, so a failure reported once and then swallowed
            // would show up as a shorter list.
            lines.push_back("failed to write record file " + (disk / (std::to_string(t) + f.extension)));
        }
        EXPECT_EQ(capture.outLines(), lines);
        EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{"filler"});

        std::filesystem::remove(disk / "filler");
        send(rig, noise(100, 100, 6), 6);
        // The list has not grown, so the sixth image was written without a report.
        EXPECT_EQ(capture.outLines(), lines);
        EXPECT_EQ(filesIn(disk.path()), std::vector<std::string>{"6" + std::string(f.extension)});
        // Decoding proves more than the name does: the file has to yield an image of the full
        // size.
        EXPECT_EQ(cv::imread(disk / ("6" + std::string(f.extension))).size(), cv::Size(100, 100));
    }
}

// A write that fails is said, not lost without a word.
TEST(ImgSeqWriterTest, AFileThatCannotBeWrittenIsReported)
{
    TempDir dir;
    Rig rig;
    rig.body().setDirectory(dir.path());
    // The slash moves the file into a subdirectory. The writer creates the directory it was given
    // but not one named by the prefix, so opening 4.png fails.
    rig.body().setPrefix("missing/");
    rig.body().setImageFormat(ImgSeqWriter::PNG);
    zb::testing::StreamCapture capture;
    send(rig, gradient(), 4);
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"failed to write record file " + (dir / "missing/4.png")});
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// Listeners hear of a change around the assignment, and may read the settings from their handler.
TEST(ImgSeqWriterTest, SettersAnnounceChangesThatListenersCanRead)
{
    Rig rig;
    std::vector<std::string> events;
    for (const char* name : {"directory", "prefix", "format"}) {
        auto* property = rig.node.property(name);
        // The name is captured by value since the loop variable changes. Both handlers read the
        // property afresh, so the first sees the old value and the second the new one.
        property->onValueAboutToChange([&, name] {
            events.push_back(std::string(name) + " about: " + rig.node.property(name)->value()->toString());
        });
        property->onValueChanged([&, name] {
            events.push_back(std::string(name) + " changed: " + rig.node.property(name)->value()->toString());
        });
    }
    // Both ways of setting a value, the body's setter and the property's text, have to announce it
    // with the same pair of events.
    rig.body().setDirectory("rec");
    rig.node.property("prefix")->value()->fromString("p_");
    rig.node.property("prefix")->value()->fromString("p_");  // unchanged: nothing
    rig.body().setImageFormat(ImgSeqWriter::JPG);
    rig.node.property("format")->value()->fromString("TIFF");  // no such name: nothing
    EXPECT_EQ(events, (std::vector<std::string>{"directory about: ", "directory changed: rec", "prefix about: ",
                                                "prefix changed: p_", "format about: BMP", "format changed: JPG"}));
    // The refused name leaves the earlier format in place.
    EXPECT_EQ(rig.body().imageFormat(), ImgSeqWriter::JPG);
}

}  // namespace
