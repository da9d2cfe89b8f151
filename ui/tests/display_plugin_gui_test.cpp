// Loads the display plug-in by path, as a host does (this program does not link it), and sends
// a distance image through the colour-map plug-in to a "DisplayColor" window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <thread>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "platform/core/node_registry.h"
#include "platform/core/plugin.h"

namespace {

using Color = zb::types::Matrix<zb::uint8, 3>;
using Depth = zb::types::Matrix<zb::uint16, 1>;

void load(const char* library)
{
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    ASSERT_NE(dir, nullptr);
    zb::loadPlugin(zb::pluginPath(dir, library));
}

TEST(DisplayPluginTest, RegistersTheTwoDisplaysWithTheirInputs)
{
    auto& registry = zb::NodeRegistry::defaultRegistry();
    const auto before = registry.nodeNames();
    load("zembrix_ui");
    std::set<std::string> added;
    for (const auto& name : registry.nodeNames())
        added.insert(name);
    for (const auto& name : before)
        added.erase(name);
    EXPECT_EQ(added, (std::set<std::string>{"DisplayColor", "DisplayGrayscale"}));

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
    EXPECT_EQ(QGuiApplication::topLevelWindows().size(), 2);
}

TEST(DisplayPluginTest, DistanceImageReachesTheScreenThroughAColourMap)
{
    load("zembrix_imgproc");
    load("zembrix_ui");
    auto& registry = zb::NodeRegistry::defaultRegistry();
    auto colorMap = registry.createNode("ColorMap16U");
    auto display = registry.createNode("DisplayColor");
    ASSERT_NE(colorMap, nullptr);
    ASSERT_NE(display, nullptr);
    zb::connect(*colorMap, "dst", *display, "image");
    zb::NodeBase probe;
    Color colored;
    zb::createInput<Color>(probe, "in", [&](const std::shared_ptr<zb::Message<Color>>& m) { colored = m->m_data; });
    zb::connect(*colorMap, "dst", probe, "in");
    ASSERT_TRUE(colorMap->init() && display->init() && colorMap->start() && display->start());

    // Near on the left, far on the right.
    Depth depth(480, 640);
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c)
            depth(r, c) = c < 320 ? 1000 : 60000;
    std::thread camera([&] { colorMap->input("src")->receive(zb::Message<Depth>::create(7, depth)); });
    camera.join();
    ASSERT_EQ(colored.rows(), 480u);

    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::topLevelWindows().front());
    ASSERT_NE(window, nullptr);
    // The display draws channel 0 as red, 1 as green, 2 as blue.
    auto expected = [&](int c) {
        const zb::uint8* p = &colored(240, c);
        return QColor(p[0], p[1], p[2]);
    };
    QImage shown;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 30000) {
        QGuiApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!window->isExposed())
            continue;
        shown = window->grabWindow().convertToFormat(QImage::Format_RGB888);
        if (shown.pixelColor(100, 240) == expected(100))
            break;
    }
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(100, 240), expected(100));
    EXPECT_EQ(shown.pixelColor(540, 240), expected(540));
    EXPECT_NE(expected(100), expected(540));
    colorMap->stop();
    display->stop();
}

}  // namespace
