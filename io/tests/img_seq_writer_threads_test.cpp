// Images from two sending threads while a third changes the prefix and the format: each image is
// written whole, under one of the names its settings allow, and ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <opencv2/imgcodecs.hpp>

#include "framework/node.h"
#include "framework/property.h"
#include "io/img_seq_writer.h"
#include "testing/temp_dir.h"

namespace {

using zb::io::ImgSeqWriter;
using Image = ImgSeqWriter::Image;

TEST(ImgSeqWriterThreadsTest, SendersAndSettingsOnThreeThreads)
{
    zb::testing::TempDir dir;
    zb::Node<ImgSeqWriter> node;
    node.body().setDirectory(dir.path());
    node.body().setPrefix("a_");  // before any image, which would otherwise go out without a prefix
    constexpr int kPerSender = 60;
    auto sender = [&](int first) {
        for (int i = 0; i < kPerSender; ++i) {
            node.input("image")->receive(zb::Message<Image>::create(first + i, Image(4, 5, static_cast<zb::uint8>(i))));
        }
    };
    std::atomic<bool> done{false};
    std::thread settings([&] {
        for (int i = 0; !done; ++i) {
            node.body().setPrefix(i % 2 == 0 ? "a_" : "b_");
            node.property("format")->value()->fromString(i % 3 == 0 ? "PNG" : "BMP");
            (void)node.body().prefix();
        }
    });
    std::thread first(sender, 0);
    std::thread second(sender, 1000);
    first.join();
    second.join();
    done = true;
    settings.join();

    std::set<int> timestamps;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        ASSERT_TRUE(name.rfind("a_", 0) == 0 || name.rfind("b_", 0) == 0);
        const std::string ext = entry.path().extension().string();
        ASSERT_TRUE(ext == ".png" || ext == ".bmp");
        const int timestamp = std::stoi(name.substr(2));
        EXPECT_TRUE(timestamps.insert(timestamp).second);
        const cv::Mat image = cv::imread(entry.path().string(), cv::IMREAD_UNCHANGED);
        ASSERT_EQ(image.rows, 4);
        ASSERT_EQ(image.cols, 5);
        EXPECT_EQ(image.at<cv::Vec3b>(3, 4)[0], timestamp % 1000);
    }
    EXPECT_EQ(timestamps.size(), 2u * kPerSender);
}

}  // namespace
