// Loads the colour-map plug-in by path, as a host does; this program does not link it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "platform/core/plugin.h"

namespace {

TEST(ColorMapPluginTest, RegistersExactlyTheSevenTypes)
{
    auto& registry = zb::NodeRegistry::defaultRegistry();
    const auto before = registry.nodeNames();
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    ASSERT_NE(dir, nullptr);
    zb::loadPlugin(zb::pluginPath(dir, "zembrix_imgproc"));
    std::set<std::string> added;
    for (const auto& name : registry.nodeNames())
        added.insert(name);
    for (const auto& name : before)
        added.erase(name);
    const std::set<std::string> expected = {"ColorMap8S",  "ColorMap8U",  "ColorMap16S", "ColorMap16U",
                                            "ColorMap32S", "ColorMap32F", "ColorMap64F"};
    EXPECT_EQ(added, expected);

    using Color = zb::types::Matrix<zb::uint8, 3>;
    for (const auto& name : expected) {
        SCOPED_TRACE(name);
        auto node = registry.createNode(name);
        ASSERT_NE(node, nullptr);
        ASSERT_NE(node->input("src"), nullptr);
        ASSERT_NE(node->output("dst"), nullptr);
        for (const char* property : {"min", "max", "histogram"})
            EXPECT_NE(node->property(property), nullptr);
        zb::NodeBase sinkNode;
        int received = 0;
        auto* sink = zb::createInput<Color>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Color>>& m) {
            received += m->m_data.rows() == 2 && m->m_data.cols() == 3 ? 1 : 0;
        });
        node->output("dst")->connect(*sink);
        const std::string suffix = name.substr(8);
        std::shared_ptr<zb::MessageBase> image;
        if (suffix == "8S")
            image = zb::Message<zb::types::Matrix<zb::int8, 1>>::create(0, {2, 3});
        if (suffix == "8U")
            image = zb::Message<zb::types::Matrix<zb::uint8, 1>>::create(0, {2, 3});
        if (suffix == "16S")
            image = zb::Message<zb::types::Matrix<zb::int16, 1>>::create(0, {2, 3});
        if (suffix == "16U")
            image = zb::Message<zb::types::Matrix<zb::uint16, 1>>::create(0, {2, 3});
        if (suffix == "32S")
            image = zb::Message<zb::types::Matrix<zb::int32, 1>>::create(0, {2, 3});
        if (suffix == "32F")
            image = zb::Message<zb::types::Matrix<float, 1>>::create(0, {2, 3});
        if (suffix == "64F")
            image = zb::Message<zb::types::Matrix<double, 1>>::create(0, {2, 3});
        ASSERT_NE(image, nullptr);
        node->input("src")->receive(image);
        EXPECT_EQ(received, 1);
    }
}

}  // namespace
