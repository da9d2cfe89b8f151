// A distance image through "ColorMap16U" into "DisplayColor", both plug-ins loaded by path as a
// host loads them, the image sent from a thread of its own: the colours on screen are the colour
// map's own, read back from the window.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QQuickWindow>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/message.h"
#include "framework/node.h"
#include "imgproc/tests/color_map_reference.h"
#include "platform/core/node_registry.h"
#include "testing/node_rig.h"
#include "ui/tests/gui_test_support.h"

namespace {

using Depth = zb::types::Matrix<zb::uint16, 1>;

QColor rgb(const cv::Mat& colours, int column)
{
    const cv::Vec3b& p = colours.at<cv::Vec3b>(0, column);
    return QColor(p[0], p[1], p[2]);
}

TEST(ColorMapDisplayTest, JetIsBlueNearAndRedFarOnScreen)
{
    zb::testing::loadPluginTypes("zembrix_imgproc");
    zb::testing::loadPluginTypes("zembrix_ui");
    auto& registry = zb::NodeRegistry::defaultRegistry();
    auto colorMap = registry.createNode("ColorMap16U");
    auto display = registry.createNode("DisplayColor");
    ASSERT_NE(colorMap, nullptr);
    ASSERT_NE(display, nullptr);
    zb::connect(*colorMap, "dst", *display, "image");
    ASSERT_TRUE(colorMap->init() && display->init() && colorMap->start() && display->start());

    // The nearest distance on the left, the farthest on the right; jet's default is the map.
    Depth depth(480, 640);
    for (int r = 0; r < 480; ++r)
        for (int c = 0; c < 640; ++c)
            depth(r, c) = c < 320 ? 0 : 65535;
    std::thread camera([&] { colorMap->input("src")->receive(zb::Message<Depth>::create(1, depth)); });
    camera.join();

    const cv::Mat jet = zb::imgproc::testing::coloured({0, 255});
    const QColor nearest = rgb(jet, 0);
    const QColor farthest = rgb(jet, 1);
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::topLevelWindows().front());
    ASSERT_NE(window, nullptr);
    const QImage shown = zb::ui::testing::grabWhen(
        window, [&](const QImage& image) { return image.pixelColor(540, 240) == farthest; });
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(540, 240), farthest);
    EXPECT_EQ(shown.pixelColor(100, 240), nearest);
    // Jet's far end is a dark red, its near end a dark blue.
    EXPECT_GT(farthest.red(), 100);
    EXPECT_EQ(farthest.blue(), 0);
    EXPECT_GT(nearest.blue(), 100);
    EXPECT_EQ(nearest.red(), 0);
    colorMap->stop();
    display->stop();
}

}  // namespace
