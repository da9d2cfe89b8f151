// The image-sequence loader's worker thread: order and repetition of the replay, stop and start,
// pixels, and files that cannot be played. Every wait is on a condition with a generous deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/imgcodecs.hpp>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/property.h"
#include "io/img_seq.h"
#include "io/img_seq_writer.h"
#include "testing/temp_dir.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace {

using zb::testing::TempDir;
using Image = zb::types::Matrix<zb::uint8, 3>;

// A loader node over a directory, with a sink that records what arrives on the worker thread.
struct Rig : zb::testing::BodyRig<zb::io::ImgSeq> {
    explicit Rig(const std::string& directory) { body().setDirectory(directory); }
    std::vector<std::int64_t> received() const { return images.timestamps(); }

    zb::testing::Received<Image>& images = sink<Image>("image");
};

// A small BGR image whose every pixel is different, written losslessly.
cv::Mat writeImage(const std::string& path, int seed = 0)
{
    cv::Mat bgr(3, 4, CV_8UC3);
    for (int r = 0; r < bgr.rows; ++r) {
        for (int c = 0; c < bgr.cols; ++c) {
            bgr.at<cv::Vec3b>(r, c) =
                cv::Vec3b(static_cast<uchar>(seed + 10 * r + c), static_cast<uchar>(100 + 10 * r + c),
                          static_cast<uchar>(200 + 10 * r + c));
        }
    }
    EXPECT_TRUE(cv::imwrite(path, bgr)) << path;
    return bgr;
}

std::vector<std::int64_t> firstOf(const std::vector<std::int64_t>& v, std::size_t n)
{
    return std::vector<std::int64_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(n, v.size())));
}

TEST(ImgSeqThreadsTest, ReplaysTheListingInOrderOverAndOverOnItsOwnThread)
{
    TempDir dir;
    for (const char* name : {"100.png", "200.png", "300.png"})
        writeImage(dir / name);
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(8));
    rig.node.stop();
    EXPECT_EQ(firstOf(rig.received(), 8), (std::vector<std::int64_t>{100, 200, 300, 100, 200, 300, 100, 200}));
    for (const auto& id : rig.images.threads())
        EXPECT_NE(id, std::this_thread::get_id());
}

TEST(ImgSeqThreadsTest, ASingleFileIsSentAgainAndAgain)
{
    TempDir dir;
    writeImage(dir / "5.bmp");
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(4));
    rig.node.stop();
    EXPECT_EQ(firstOf(rig.received(), 4), (std::vector<std::int64_t>{5, 5, 5, 5}));
}

// Red, green and blue of each pixel arrive in this order, at the pixel's row and column.
TEST(ImgSeqThreadsTest, PixelsArriveInRedGreenBlueOrder)
{
    TempDir dir;
    const cv::Mat bgr = writeImage(dir / "1.png", 3);
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(1));
    rig.node.stop();
    const Image& image = rig.images[0]->m_data;
    ASSERT_EQ(image.rows(), 3u);
    ASSERT_EQ(image.cols(), 4u);
    for (int r = 0; r < bgr.rows; ++r) {
        for (int c = 0; c < bgr.cols; ++c) {
            const cv::Vec3b px = bgr.at<cv::Vec3b>(r, c);
            const zb::uint8* got = &image(static_cast<std::size_t>(r), static_cast<std::size_t>(c));
            EXPECT_EQ(got[0], px[2]) << r << "," << c;
            EXPECT_EQ(got[1], px[1]) << r << "," << c;
            EXPECT_EQ(got[2], px[0]) << r << "," << c;
        }
    }
}

TEST(ImgSeqThreadsTest, TimestampsAreTheLeadingNumber)
{
    struct Case {
        std::string name;
        std::int64_t timestamp;
    };
    const Case cases[] = {
        {"0042_left.bmp", 42},
        {" 7.png", 7},
        {"+9.png", 9},
        {"4294967295.png", 4294967295LL},
        {"-5.png", 4294967291LL},  // negated modulo 2^32, as strtoul does
        {"-4294967295.png", 1},
        {"0.png", 0},
        {"4294967296.png", 4294967296LL},
        {"1700000000123456_left.png", 1700000000123456LL},  // microseconds of the wall clock
        {"9223372036854775807.png", std::numeric_limits<std::int64_t>::max()},
        {"18446744073709551615.png", -1},    // the 64 bits taken as signed
        {"-5000000000.png", -5000000000LL},  // negated modulo 2^64: the writer's negative names
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeImage(dir / c.name);
        Rig rig(dir.path());
        ASSERT_TRUE(rig.node.init());
        ASSERT_TRUE(rig.node.start());
        ASSERT_TRUE(rig.images.waitForCount(1));
        rig.node.stop();
        EXPECT_EQ(rig.received().front(), c.timestamp);
    }
}

TEST(ImgSeqThreadsTest, StartGoesOnWhereStopLeftOffANewInitBeginsAgain)
{
    TempDir dir;
    for (const char* name : {"1.png", "2.png", "3.png", "4.png", "5.png"})
        writeImage(dir / name);
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(2));
    rig.node.stop();
    std::vector<std::int64_t> seen = rig.received();
    const std::int64_t last = seen.back();

    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(seen.size() + 1));
    rig.node.stop();
    std::vector<std::int64_t> after = rig.received();
    EXPECT_EQ(after[seen.size()], last % 5 + 1);

    rig.node.deinit();
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(after.size() + 1));
    rig.node.stop();
    EXPECT_EQ(rig.received()[after.size()], 1);
}

// A stop while a receiver holds the worker (a paused input) waits until that file has been
// delivered; nothing after it is sent.
TEST(ImgSeqThreadsTest, StopFinishesTheFileUnderWay)
{
    TempDir dir;
    for (const char* name : {"10.png", "20.png"})
        writeImage(dir / name);
    Rig rig(dir.path());
    // Fed after the rig's sink: once the sink has the first image, the worker is in this send.
    zb::NodeBase gateNode;
    auto* gate = zb::createInput<Image>(gateNode, "in", [](const std::shared_ptr<zb::Message<Image>>&) {});
    gate->setPaused(true);
    rig.node.output("image")->connect(*gate);
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(1));

    std::mutex mutex;
    std::condition_variable stoppedChanged;
    bool stopped = false;
    std::thread stopper([&] {
        rig.node.stop();
        {
            std::lock_guard<std::mutex> lock(mutex);
            stopped = true;
        }
        stoppedChanged.notify_all();
    });
    {
        // The worker is held in the paused input, so stop cannot return yet.
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_FALSE(stoppedChanged.wait_for(lock, std::chrono::milliseconds(200), [&] { return stopped; }));
    }
    gate->setPaused(false);
    stopper.join();
    EXPECT_EQ(rig.received(), (std::vector<std::int64_t>{10}));
}

TEST(ImgSeqThreadsTest, EmptyOrMissingDirectoriesFailInit)
{
    TempDir dir;
    const std::string subdirectoryOnly = dir / "only_a_folder";
    std::filesystem::create_directory(subdirectoryOnly);
    std::filesystem::create_directory(subdirectoryOnly + "/123.png");
    for (const std::string& directory : {dir / "missing", subdirectoryOnly, std::string()}) {
        SCOPED_TRACE(directory);
        Rig rig(directory);
        zb::testing::StreamCapture capture;
        EXPECT_FALSE(rig.node.init());
        EXPECT_FALSE(rig.node.start());  // no worker without a listing
        EXPECT_EQ(capture.err(), directory + " does not contain images\n");
        EXPECT_TRUE(rig.received().empty());
    }
}

// The next init lists the directory again: once it holds an image, the node plays.
TEST(ImgSeqThreadsTest, AnInitThatFailedIsTriedAgain)
{
    TempDir dir;
    Rig rig(dir.path());
    {
        zb::testing::StreamCapture capture;
        ASSERT_FALSE(rig.node.init());
    }
    writeImage(dir / "5.png");
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(1));
    EXPECT_EQ(rig.received().front(), 5);
}

// Files that cannot be played are reported once each and left out; the others play on. The
// property sets the directory, as a host does.
TEST(ImgSeqThreadsTest, UnplayableFilesAreReportedOnceAndSkipped)
{
    TempDir dir;
    writeImage(dir / "100.png");
    writeImage(dir / "18446744073709551616.png");
    writeImage(dir / "left.png");
    {
        std::ofstream(dir / "300.png") << "not an image";
    }
    writeImage(dir / "400.png");
    zb::testing::StreamCapture capture;
    Rig rig("");
    rig.node.property("directory")->value()->fromString(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(6));
    rig.node.stop();
    EXPECT_EQ(firstOf(rig.received(), 6), (std::vector<std::int64_t>{100, 400, 100, 400, 100, 400}));
    EXPECT_EQ(capture.errLines(),
              (std::vector<std::string>{
                  "cannot play " + (dir / "300.png") + ": the file cannot be read as an image",
                  "cannot play " + (dir / "18446744073709551616.png") +
                      ": the number that begins the file name exceeds 64 bits",
                  "cannot play " + (dir / "left.png") + ": the file name does not begin with a number",
              }));
}

// A recording plays back in the order of its timestamps, with the timestamps it was made with,
// although its names sort otherwise as text.
TEST(ImgSeqThreadsTest, WhatTheWriterRecordsPlaysBackInTimestampOrder)
{
    TempDir dir;
    const std::vector<std::int64_t> stamps = {999, 1000, 1001, 5000000000LL, 1700000000123456LL, -5000000000LL};
    {
        zb::testing::BodyRig<zb::io::ImgSeqWriter> writer;
        writer.body().setDirectory(dir.path());
        writer.body().setImageFormat(zb::io::ImgSeqWriter::PNG);
        for (std::int64_t t : stamps)
            writer.send("image", t, Image(2, 2, 7));
    }
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(12));
    rig.node.stop();
    const std::vector<std::int64_t> pass = {-5000000000LL, 999, 1000, 1001, 5000000000LL, 1700000000123456LL};
    std::vector<std::int64_t> twoPasses = pass;
    twoPasses.insert(twoPasses.end(), pass.begin(), pass.end());
    EXPECT_EQ(firstOf(rig.received(), 12), twoPasses);
}

// Files of one timestamp keep the listing's order; names without a number come last, where they
// are reported and left out.
TEST(ImgSeqThreadsTest, FilesOfOneTimestampPlayInListingOrder)
{
    TempDir dir;
    // The seed sets the first pixel's blue, which tells files of one timestamp apart.
    const std::pair<const char*, int> files[] = {
        {"20_b.png", 2}, {"notes.png", 0}, {"20_a.png", 1}, {"020_c.png", 0}, {"3.png", 9}};
    for (const auto& [name, seed] : files)
        writeImage(dir / name, seed);
    zb::testing::StreamCapture capture;
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(8));
    rig.node.stop();
    EXPECT_EQ(firstOf(rig.received(), 8), (std::vector<std::int64_t>{3, 20, 20, 20, 3, 20, 20, 20}));
    std::vector<int> seeds;
    for (std::size_t i = 0; i < 5; ++i)
        seeds.push_back((&rig.images[i]->m_data(0, 0))[2]);
    EXPECT_EQ(seeds, (std::vector<int>{9, 0, 1, 2, 9}));  // 020_c, 20_a, 20_b: as listed
    EXPECT_EQ(capture.errLines(), std::vector<std::string>{"cannot play " + (dir / "notes.png") +
                                                           ": the file name does not begin with a number"});
}

// Whatever reading a file throws, also something outside the standard family (here a host's
// OpenCV error handler that throws its own type), the file is reported and left out, and the
// others play on.
TEST(ImgSeqThreadsTest, AFileWhoseReadingThrowsAnythingIsReportedAndSkipped)
{
    TempDir dir;
    writeImage(dir / "1.png");
    writeImage(dir / "3.png");
    {
        // A bitmap header that claims a row wider than OpenCV reads, and so fails its size check.
        std::ofstream out(dir / "2.bmp", std::ios::binary);
        const auto put = [&out](std::uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.put(static_cast<char>((v >> (8 * i)) & 0xff));
        };
        out << "BM";
        for (std::uint32_t field : {70u, 0u, 54u, 40u, 1u << 21, 1u})
            put(field, 4);
        put(1, 2);
        put(24, 2);
        for (std::uint32_t field : {0u, 16u, 2835u, 2835u, 0u, 0u, 0u, 0u, 0u, 0u})
            put(field, 4);
    }
    struct ThrowingHandler {
        ThrowingHandler()
        {
            previous =
                cv::redirectError([](int, const char*, const char*, const char*, int, void*) -> int { throw 42; });
        }
        ~ThrowingHandler() { cv::redirectError(previous); }
        cv::ErrorCallback previous;
    } handler;
    zb::testing::StreamCapture capture;
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(4));
    rig.node.stop();
    EXPECT_EQ(firstOf(rig.received(), 4), (std::vector<std::int64_t>{1, 3, 1, 3}));
    EXPECT_EQ(capture.errLines(), std::vector<std::string>{"cannot play " + (dir / "2.bmp") + ": unknown exception"});
}

TEST(ImgSeqThreadsTest, WhenNoFileCanBePlayedTheWorkerEnds)
{
    TempDir dir;
    {
        std::ofstream(dir / "1.png") << "not an image";
    }
    {
        std::ofstream(dir / "notes.txt") << "hello";
    }
    zb::testing::StreamCapture capture;
    Rig rig(dir.path());
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(capture.waitForErr(" does not contain images\n"));
    rig.node.stop();
    EXPECT_TRUE(rig.received().empty());
    EXPECT_EQ(capture.errLines().back(), dir.path() + " does not contain images");
    EXPECT_EQ(capture.errLines().size(), 3u);
}

// A receiver whose failure leaves its input (anything outside the standard family) does not end
// the replay.
TEST(ImgSeqThreadsTest, ASendThatThrowsIsReportedAndTheReplayGoesOn)
{
    TempDir dir;
    writeImage(dir / "8.png");
    zb::testing::StreamCapture capture;
    Rig rig(dir.path());
    zb::NodeBase throwingNode;
    std::atomic<int> calls{0};
    auto* throwing = zb::createInput<Image>(throwingNode, "in", [&](const std::shared_ptr<zb::Message<Image>>&) {
        if (calls++ == 0)
            throw 17;
    });
    rig.node.output("image")->connect(*throwing);
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.images.waitForCount(3));
    rig.node.stop();
    EXPECT_EQ(capture.errLines(), std::vector<std::string>{"sending " + (dir / "8.png") + " failed"});
}

}  // namespace
