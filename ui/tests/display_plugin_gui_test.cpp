// Loads the display plug-in by path, as a host does (this program does not link it), and sends
// a distance image through the colour-map plug-in to a "DisplayColor" window.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>

#include <QGuiApplication>
#include <QQuickWindow>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "platform/core/node_registry.h"
#include "testing/node_rig.h"
#include "ui/tests/gui_test_support.h"

namespace {

using Color = zb::types::Matrix<zb::uint8, 3>;
using Depth = zb::types::Matrix<zb::uint16, 1>;

// Creates each registered type by name and checks its one named input against the payload type
// listed beside it. The window count comes after the loop, when both node variables are out of
// scope, so the windows have to outlast them.
TEST(DisplayPluginTest, RegistersTheTwoDisplaysWithTheirInputs)
{
    EXPECT_EQ(zb::testing::loadPluginTypes("zembrix_ui"), (std::set<std::string>{"DisplayColor", "DisplayGrayscale"}));
    auto& registry = zb::NodeRegistry::defaultRegistry();

    const std::pair<const char*, const char*> expected[] = {{"DisplayColor", "zb::types::Matrix<uint8, 3>"},
                                                            {"DisplayGrayscale", "zb::types::Matrix<uint8, 1>"}};
    for (const auto& [type, payload] : expected) {
        SCOPED_TRACE(type);
        auto node = registry.createNode(type);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->input("image"), nullptr);
        EXPECT_EQ(node->input("image")->typeName(), payload);
        EXPECT_TRUE(node->outputs().empty());
        EXPECT_TRUE(node->properties().empty());
    }
    // Counts every top-level window of the process, so it holds only if nothing created one before
    // this test.
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), 2);
}

TEST(DisplayPluginTest, DistanceImageReachesTheScreenThroughAColourMap)
{
    zb::testing::loadPluginTypes("zembrix_imgproc");
    zb::testing::loadPluginTypes("zembrix_ui");
    auto& registry = zb::NodeRegistry::defaultRegistry();
    auto colorMap = registry.createNode("ColorMap16U");
    auto display = registry.createNode("DisplayColor");
    ASSERT_NE(colorMap, nullptr);
    ASSERT_NE(display, nullptr);
    zb::connect(*colorMap, "dst", *display, "image");
    zb::NodeBase probe;
    Color colored;
    // A second receiver on dst keeps the colours the map really produced, so the test needs no
    // colour table of its own.
    zb::createInput<Color>(probe, "in", [&](const std::shared_ptr<zb::Message<Color>>& m) { colored = m->m_data; });
    zb::connect(*colorMap, "dst", probe, "in");
    ASSERT_TRUE(colorMap->init() && display->init() && colorMap->start() && display->start());

    // Near on the left, far on the right.
    Depth depth(480, 640);
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c)
            depth(r, c) = c < 320 ? 1000 : 60000;
    // The main thread serves no events while it waits in join, so receive must return without
    // needing the GUI thread. The join also makes colored readable here.
    std::thread camera([&] { colorMap->input("src")->receive(zb::Message<Depth>::create(7, depth)); });
    camera.join();
    ASSERT_EQ(colored.rows(), 480u);

    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::topLevelWindows().front());
    ASSERT_NE(window, nullptr);
    // The display draws channel 0 as red, 1 as green, 2 as blue.
    auto expected = [&](int c) {
        // The matrix takes row then column, while pixelColor takes x then y: colored(240, 100) is
        // compared with pixel (100, 240).
        const zb::uint8* p = &colored(240, c);
        return QColor(p[0], p[1], p[2]);
    };
    // Waits only for the left half; the right half is then read from the same grab. Columns 100
    // and 540 lie well away from the edge at 320.
    const QImage shown = zb::ui::testing::grabWhen(
        window, [&](const QImage& image) { return image.pixelColor(100, 240) == expected(100); });
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(100, 240), expected(100));
    EXPECT_EQ(shown.pixelColor(540, 240), expected(540));
    // Without this, a map that gave one colour for every distance would pass the checks above.
    EXPECT_NE(expected(100), expected(540));
    colorMap->stop();
    display->stop();
}

}  // namespace
