// Loads the pose plug-in by path, as a host does; this program does not link it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "platform/core/plugin.h"
#include "platform/types/pose.h"

namespace {

TEST(PosePluginTest, RegistersPoseDrawOnly)
{
    auto& registry = zb::NodeRegistry::defaultRegistry();
    const auto before = registry.nodeNames();
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    ASSERT_NE(dir, nullptr);
    zb::loadPlugin(zb::pluginPath(dir, "zembrix_pose"));
    std::set<std::string> added;
    for (const auto& name : registry.nodeNames())
        added.insert(name);
    for (const auto& name : before)
        added.erase(name);
    EXPECT_EQ(added, std::set<std::string>{"PoseDraw"});

    using Image = zb::types::Matrix<zb::uint8, 3>;
    using Poses = std::vector<zb::types::Pose>;
    auto node = registry.createNode("PoseDraw");
    ASSERT_NE(node, nullptr);
    ASSERT_NE(node->input("image"), nullptr);
    ASSERT_NE(node->input("poses"), nullptr);
    ASSERT_NE(node->output("image"), nullptr);
    EXPECT_EQ(node->input("poses")->typeName(), "vector<zb::types::Pose>");
    EXPECT_EQ(node->input("image")->typeName(), "zb::types::Matrix<uint8, 3>");

    zb::NodeBase sinkNode;
    std::vector<std::int64_t> received;
    auto* sink = zb::createInput<Image>(
        sinkNode, "in", [&](const std::shared_ptr<zb::Message<Image>>& m) { received.push_back(m->m_timestamp); });
    node->output("image")->connect(*sink);
    node->input("image")->receive(zb::Message<Image>::create(41, Image(8, 8)));
    node->input("poses")->receive(zb::Message<Poses>::create(42, Poses()));
    EXPECT_EQ(received, std::vector<std::int64_t>{41});
}

}  // namespace
