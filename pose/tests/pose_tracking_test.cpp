#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/input.h"
#include "framework/node.h"
#include "testing/node_rig.h"
#include "pose/pose_tracking.h"
#include "testing/stream_capture.h"

namespace {

using zb::pose::PoseTracking;
using zb::types::Pose;
using Poses = std::vector<Pose>;
using J = Pose::Joint;

Pose person(float x)
{
    Pose pose;
    for (const J::Type kind : {J::Nose, J::Neck, J::HipMid}) {
        pose.joints[kind].type = kind;
        pose.joints[kind].pixel = zb::types::Point2d<int>{1, 1};
        pose.joints[kind].position = zb::types::Point3d<float>{x, 100.0f * kind, 2000.0f};
    }
    return pose;
}

// The node's callbacks are bound to the body, which owns its tracker alone: neither a copy nor a
// move of it may compile.
static_assert(!std::is_copy_constructible_v<PoseTracking> && !std::is_copy_assignable_v<PoseTracking> &&
              !std::is_move_constructible_v<PoseTracking> && !std::is_move_assignable_v<PoseTracking>);

// The body on a node of the framework's wrapper, which deinitialises it before it is destroyed.
using Rig = zb::testing::BodyRig<PoseTracking>;

// The poses sent for one message.
Poses track(Rig& rig, std::int64_t ts, const Poses& poses)
{
    auto& received = rig.sink<Poses>("poses");
    const std::size_t before = received.size();
    rig.send("poses", ts, poses);
    EXPECT_EQ(received.size(), before + 1);
    if (received.size() != before + 1)
        return {};
    EXPECT_EQ(received.last()->m_timestamp, ts);
    return received.last()->m_data;
}

TEST(PoseTrackingTest, PersonLifecycleWithTheNodesSettings)
{
    Rig rig;
    ASSERT_TRUE(rig.node.init());
    std::int64_t ts = 0;
    // Two people: two tracks, nothing confirmed yet.
    EXPECT_TRUE(track(rig, ts, {person(0), person(5000)}).empty());
    for (int i = 1; i <= 9; ++i)
        EXPECT_TRUE(track(rig, ts += 33000, {person(0), person(5000)}).empty()) << i;
    // The tenth match confirms both.
    EXPECT_EQ(track(rig, ts += 33000, {person(0), person(5000)}).size(), 2u);

    // The first person leaves: predicted joints twice, then a bare pose seven times, then gone.
    std::vector<std::size_t> joints;
    for (int i = 0; i < 10; ++i) {
        const Poses out = track(rig, ts += 33000, {person(5000)});
        ASSERT_FALSE(out.empty());
        joints.push_back(out.size() == 2 ? out[0].joints.size() : 99);
    }
    EXPECT_EQ(joints, (std::vector<std::size_t>{3, 3, 0, 0, 0, 0, 0, 0, 0, 99}));
    // Messages without people still advance and report the confirmed track.
    const Poses out = track(rig, ts += 33000, {});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(out[0].joints.at(J::Nose).pixel.has_value());
}

TEST(PoseTrackingTest, InitStartsAfresh)
{
    Rig rig;
    ASSERT_TRUE(rig.node.init());
    for (int i = 0; i <= 10; ++i)
        track(rig, i, {person(0)});
    EXPECT_EQ(track(rig, 11, {person(0)}).size(), 1u);
    rig.node.deinit();
    ASSERT_TRUE(rig.node.init());
    EXPECT_TRUE(track(rig, 12, {person(0)}).empty());
}

TEST(PoseTrackingTest, MessageWithoutTrackerIsRefused)
{
    Rig rig;
    auto& received = rig.sink<Poses>("poses");
    zb::testing::StreamCapture capture;
    rig.node.input("poses")->receive(zb::Message<Poses>::create(1, {person(0)}));
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(capture.outLines(),
              std::vector<std::string>{"Input poses: Exception occured in callback function: pose tracker not "
                                       "initialised"});
}

}  // namespace
