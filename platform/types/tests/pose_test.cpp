/*
 * Checks that a copied pose shares no joints with its source, and that each model's bone list
 * covers its joints without repeating a bone.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/types/pose.h"

namespace {

using zb::types::Pose;
using J = Pose::Joint;

TEST(PoseTest, CopiesAreIndependent)
{
    Pose pose;
    pose.type = Pose::COCO;
    J neck;
    neck.type = J::Neck;
    neck.pixel = zb::types::Point2d<int>{3, 4};
    neck.score = 0.5f;
    pose.joints[J::Neck] = neck;

    Pose copy = pose;
    copy.joints[J::Neck].position = zb::types::Point3d<float>{1, 2, 3};
    // Erasing from the copy must leave the original's joint in place, still without the position
    // set above.
    copy.joints.erase(J::Neck);
    ASSERT_EQ(pose.joints.count(J::Neck), 1u);
    EXPECT_FALSE(pose.joints[J::Neck].position.has_value());
    EXPECT_EQ(pose.joints[J::Neck].pixel->y, 4);
    EXPECT_EQ(copy.type, Pose::COCO);
}

// Bones must join joints that the model has, once each, and form one connected skeleton.
TEST(PoseTest, JointPairsFormOneSkeletonPerModel)
{
    struct Case {
        Pose::Type type;
        std::size_t joints;
        // Highest kind in the model. COCO ends at 18 and yet has 18 joints, because kind 8,
        // HipMid, is left out.
        int lastKind;
    };
    for (const Case& c : {Case{Pose::Body25, 25, J::HeelR}, Case{Pose::COCO, 18, J::EarL}}) {
        SCOPED_TRACE(c.type);
        const auto pairs = zb::types::getJointPairs(c.type);
        EXPECT_EQ(pairs.size(), c.joints - 1);  // a tree over all joints
        std::set<J::Type> seen{J::Neck};
        std::set<std::pair<int, int>> unique;
        for (const auto& [a, b] : pairs) {
            EXPECT_LE(a, c.lastKind);
            EXPECT_LE(b, c.lastKind);
            // Stored with the smaller kind first, so a bone listed again in reverse, (2, 1) after
            // (1, 2), fails to insert.
            EXPECT_TRUE(unique.insert({std::min<int>(a, b), std::max<int>(a, b)}).second);
            seen.insert(a);
            seen.insert(b);
        }
        EXPECT_EQ(seen.size(), c.joints);
    }
    // COCO has no mid hip.
    for (const auto& [a, b] : zb::types::getJointPairs(Pose::COCO)) {
        EXPECT_NE(a, J::HipMid);
        EXPECT_NE(b, J::HipMid);
    }
}

}  // namespace
