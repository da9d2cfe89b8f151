// Loads the transport plug-in by path, as a host does; this program does not link it.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "framework/node.h"
#include "testing/node_rig.h"

namespace {

TEST(TransportPluginTest, RegistersTheStageBufferAndTheThreadMergeWithoutPorts)
{
    const std::set<std::string> expected = {"StageBuffer", "ThreadMerge"};
    EXPECT_EQ(zb::testing::loadPluginTypes("zembrix_transport"), expected);

    for (const auto& name : expected) {
        SCOPED_TRACE(name);
        zb::testing::NodeRig rig(name);
        EXPECT_TRUE(rig.node.inputs().empty());
        EXPECT_TRUE(rig.node.outputs().empty());
        EXPECT_TRUE(rig.node.properties().empty());
    }
}

}  // namespace
