// Loads the transport plug-in by path, as a host does; this program does not link it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "framework/node.h"
#include "platform/core/plugin.h"

namespace {

TEST(TransportPluginTest, RegistersTheStageBufferAndTheThreadMergeWithoutPorts)
{
    auto& registry = zb::NodeRegistry::defaultRegistry();
    const auto before = registry.nodeNames();
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    ASSERT_NE(dir, nullptr);
    zb::loadPlugin(zb::pluginPath(dir, "zembrix_transport"));
    std::set<std::string> added;
    for (const auto& name : registry.nodeNames())
        added.insert(name);
    for (const auto& name : before)
        added.erase(name);
    const std::set<std::string> expected = {"StageBuffer", "ThreadMerge"};
    EXPECT_EQ(added, expected);

    for (const auto& name : expected) {
        SCOPED_TRACE(name);
        auto node = registry.createNode(name);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(node->inputs().empty());
        EXPECT_TRUE(node->outputs().empty());
        EXPECT_TRUE(node->properties().empty());
    }
}

}  // namespace
