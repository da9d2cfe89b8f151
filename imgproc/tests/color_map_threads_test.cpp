// Threads convert images while another changes the settings: every image comes out as one whole
// set of settings makes it, never a mixture, and ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/property.h"
#include "imgproc/color_map.h"
#include "imgproc/tests/color_map_reference.h"

namespace {

using zb::imgproc::testing::reference;
using zb::imgproc::testing::same;
using Color = zb::types::Matrix<zb::uint8, 3>;

// One setting of each kind, two values each; the setter thread flips them one at a time, so an
// image may meet any of the eight combinations.
struct Choice {
    zb::uint16 lo, hi;
    zb::imgproc::ColorMapType type;
    bool equalize;
};
constexpr Choice kChoices[2] = {{500, 3000, zb::imgproc::Jet, false}, {0, 60000, zb::imgproc::Hot, true}};

template <typename T>
void convertWhileSettingsChange(const cv::Mat& image)
{
    using Input = zb::types::Matrix<T, 1>;
    zb::Node<zb::imgproc::ColorMap<T>> node;
    zb::NodeBase sinkNode;
    std::vector<cv::Mat> expected;
    for (int range = 0; range < 2; ++range)
        for (int type = 0; type < 2; ++type)
            for (int equalize = 0; equalize < 2; ++equalize)
                expected.push_back(reference(image, kChoices[range].lo, kChoices[range].hi, kChoices[equalize].equalize,
                                             kChoices[type].type));
    std::atomic<int> received{0};
    std::atomic<int> mixed{0};
    auto* sink = zb::createInput<Color>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Color>>& m) {
        const cv::Mat got = zb::types::toCvMat(m->m_data);
        bool whole = false;
        for (const cv::Mat& e : expected)
            whole = whole || same(got, e);
        mixed += whole ? 0 : 1;
        ++received;
    });
    node.output("dst")->connect(*sink);

    Input matrix(image.rows, image.cols);
    image.copyTo(zb::types::toCvMat(matrix));
    auto set = [&](int setting, const Choice& c) {
        switch (setting) {
        case 0:
            node.body().setRange({static_cast<T>(c.lo), static_cast<T>(c.hi)});
            break;
        case 1:
            node.body().setType(c.type);
            break;
        default:
            node.property("histogram")->value()->fromString(c.equalize ? "1" : "0");
        }
    };
    for (int setting = 0; setting < 3; ++setting)
        set(setting, kChoices[0]);
    std::atomic<bool> stop{false};
    std::thread settings([&] {
        for (int i = 0; !stop; ++i)
            set(i / 2 % 3, kChoices[i % 2]);
    });
    constexpr int kThreads = 3;
    constexpr int kImages = 40;
    std::vector<std::thread> converters;
    for (int t = 0; t < kThreads; ++t) {
        converters.emplace_back([&, t] {
            for (int i = 0; i < kImages; ++i)
                node.input("src")->receive(zb::Message<Input>::create(t * kImages + i, matrix));
        });
    }
    for (auto& converter : converters)
        converter.join();
    stop = true;
    settings.join();
    EXPECT_EQ(received, kThreads * kImages);
    EXPECT_EQ(mixed, 0);
}

// Large enough to be split across OpenCV's threads.
TEST(ColorMapThreadsTest, EachImageSeesOneWholeSetOfSettings)
{
    cv::Mat depth(300, 256, CV_16U);
    cv::randu(depth, 0, 65536);
    convertWhileSettingsChange<zb::uint16>(depth);

    cv::Mat real(300, 256, CV_32F);
    cv::randu(real, -1000, 70000);
    convertWhileSettingsChange<float>(real);
}

}  // namespace
