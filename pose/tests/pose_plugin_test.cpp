// Loads the pose plug-in by path, as a host does; this program does not link it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "platform/types/pose.h"
#include "testing/node_rig.h"

namespace {

TEST(PosePluginTest, RegistersPoseDrawOnly)
{
    // The plug-in has to be loaded before the rig below can make a node from the type name.
    // Comparing whole sets also fails on an additional registered type.
    EXPECT_EQ(zb::testing::loadPluginTypes("zembrix_pose"), std::set<std::string>{"PoseDraw"});

    using Image = zb::types::Matrix<zb::uint8, 3>;
    using Poses = std::vector<zb::types::Pose>;
    zb::testing::NodeRig rig("PoseDraw");
    // These checks are fatal because the pointers are dereferenced further down.
    ASSERT_NE(rig.node.input("image"), nullptr);
    ASSERT_NE(rig.node.input("poses"), nullptr);
    ASSERT_NE(rig.node.output("image"), nullptr);
    EXPECT_EQ(rig.node.input("poses")->typeName(), "vector<zb::types::Pose>");
    EXPECT_EQ(rig.node.input("image")->typeName(), "zb::types::Matrix<uint8, 3>");

    auto& received = rig.sink<Image>("image");
    rig.send("image", 41, Image(8, 8));
    rig.send("poses", 42, Poses());
    // The empty pose list completes the pair, and the result carries the image's stamp 41, not the
    // 42 of the poses.
    EXPECT_EQ(received.timestamps(), std::vector<std::int64_t>{41});
}

}  // namespace
