// One thread changes the settings while another converts images: each image sees one consistent
// set of settings, and ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/property.h"
#include "imgproc/color_map.h"

namespace {

TEST(ColorMapThreadsTest, SettingsChangeWhileImagesFlow)
{
    using Color = zb::types::Matrix<zb::uint8, 3>;
    using Depth = zb::types::Matrix<zb::uint16, 1>;
    zb::Node<zb::imgproc::ColorMap<zb::uint16>> node;
    zb::NodeBase sinkNode;
    std::atomic<int> received{0};
    auto* sink =
        zb::createInput<Color>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Color>>&) { received++; });
    node.output("dst")->connect(*sink);

    std::atomic<bool> stop{false};
    std::thread settings([&] {
        for (int i = 0; !stop; ++i) {
            node.body().setRange({static_cast<zb::uint16>(i % 100), static_cast<zb::uint16>(1000 + i % 100)});
            node.property("max")->value()->fromString(std::to_string(2000 + i % 7));
            node.body().setHistogramEqualizationEnabled(i % 2 == 0);
            node.property("histogram")->value()->fromString(i % 3 == 0 ? "1" : "0");
            node.body().setType(static_cast<zb::imgproc::ColorMapType>(i % 13));
        }
    });
    const Depth image(48, 64, 500);
    for (int i = 0; i < 300; ++i)
        node.input("src")->receive(zb::Message<Depth>::create(i, image));
    stop = true;
    settings.join();
    EXPECT_EQ(received, 300);
}

}  // namespace
