/*
 * Sends images and pose lists into PoseDraw through a test rig and compares single output pixels
 * with the expected bone colours. Where one image and one pose list are enough, draw() clears the
 * sink, sends the image, then the poses, and returns what came out. Tests about pairing,
 * timestamps, failure and copying send the messages themselves, because there the order of
 * deliveries is what counts. Most bones run level from x = 5 to x = 25 in an image of 20 rows and
 * 30 columns, so their middle is at x = 15.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "framework/input.h"
#include "framework/node.h"
#include "testing/node_rig.h"
#include "pose/pose_draw.h"
#include "pose/pose_drawing.h"
#include "testing/stream_capture.h"

namespace zb {
// A colour image with padded rows whose header claims more rows than its buffer holds, which no
// kit operation makes: the buffer ends inside the padding of the first row, so the second row
// starts beyond it.
template <>
struct TestAccess<types::Matrix<uint8, 3>> {
    static types::Matrix<uint8, 3> rowsBeyondBuffer(std::size_t rows, std::size_t cols)
    {
        types::Matrix<uint8, 3> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = cols * 3 + 10;
        m.m_strideX = 3;
        m.m_offset = 0;
        m.m_continuous = false;
        // With 30 columns the stride is 100 and the buffer holds 95 elements: row 0 needs 90 and
        // fits, row 1 would start at 100.
        m.m_buffer = types::Matrix<uint8, 3>::BufferType(cols * 3 + 5);
        return m;
    }
};
}  // namespace zb

namespace {

using zb::pose::PoseDraw;
using zb::types::Pose;
using Image = zb::types::Matrix<zb::uint8, 3>;
using Poses = std::vector<Pose>;
using J = Pose::Joint;

// Leaves the joint's own type unset; in these tests the key in pose.joints says which joint it is.
J joint(int x, int y, float score = 1.0f)
{
    J j;
    j.pixel = zb::types::Point2d<int>{x, y};
    j.score = score;
    return j;
}

cv::Vec3b pixel(const Image& image, int x, int y)
{
    // cv::Mat::at takes the row first, hence y before x.
    return zb::types::toCvMat(image).at<cv::Vec3b>(y, x);
}

bool isBlack(const Image& image)
{
    // countNonZero accepts one channel only, so the three colour channels are laid out as one. A
    // single non-zero component is enough to make the image not black.
    return cv::countNonZero(zb::types::toCvMat(image).reshape(1)) == 0;
}

using Rig = zb::testing::BodyRig<PoseDraw>;

// The default timestamps of image and poses differ, so the pairing these tests see cannot rest on
// equal stamps.
void sendImage(Rig& rig, const Image& image, std::int64_t ts = 1)
{
    rig.send("image", ts, image);
}
void sendPoses(Rig& rig, const Poses& poses, std::int64_t ts = 2)
{
    rig.send("poses", ts, poses);
}
// What one image and one poses message give, or an empty image.
Image draw(Rig& rig, const Image& image, const Poses& poses)
{
    auto& received = rig.sink<Image>("image");
    // One rig may serve many calls, as in EachBoneInItsColour; without this the count below would
    // include earlier results.
    received.clear();
    sendImage(rig, image);
    sendPoses(rig, poses);
    EXPECT_EQ(received.size(), 1u);
    // The expectation above does not stop the function, so an empty sink must be handled before
    // last() is called.
    return received.empty() ? Image() : received.last()->m_data;
}

TEST(PoseDrawTest, EachBoneInItsColour)
{
    // (c0, c1, c2): red, green, blue of the kit's colour images.
    const std::map<Pose::JointPair, cv::Vec3b> table = {
        {{J::Neck, J::ShoulderR}, {255, 0, 0}},     {{J::Neck, J::ShoulderL}, {255, 85, 0}},
        {{J::ShoulderR, J::ElbowR}, {255, 170, 0}}, {{J::ElbowR, J::WristR}, {255, 255, 0}},
        {{J::ShoulderL, J::ElbowL}, {170, 255, 0}}, {{J::ElbowL, J::WristL}, {85, 155, 0}},
        {{J::Neck, J::HipMid}, {255, 0, 85}},       {{J::HipMid, J::HipR}, {0, 255, 0}},
        {{J::HipR, J::KneeR}, {255, 0, 0}},         {{J::KneeR, J::AnkleR}, {0, 255, 85}},
        {{J::HipMid, J::HipL}, {0, 255, 170}},      {{J::HipL, J::KneeL}, {0, 255, 255}},
        {{J::KneeL, J::AnkleL}, {0, 170, 255}},     {{J::Neck, J::Nose}, {0, 85, 255}},
        {{J::Nose, J::EyeR}, {0, 0, 255}},          {{J::EyeR, J::EarR}, {255, 0, 170}},
        {{J::Nose, J::EyeL}, {170, 0, 255}},        {{J::EyeL, J::EarL}, {255, 0, 255}},
        {{J::AnkleR, J::BigToeR}, {85, 0, 255}},    {{J::BigToeR, J::SmallToeR}, {0, 0, 255}},
        {{J::AnkleR, J::HeelR}, {0, 255, 255}},     {{J::AnkleL, J::BigToeL}, {85, 0, 255}},
        {{J::BigToeL, J::SmallToeL}, {0, 0, 255}},  {{J::AnkleL, J::HeelL}, {0, 0, 255}},
        {{J::Neck, J::HipR}, {0, 255, 0}},          {{J::Neck, J::HipL}, {0, 255, 170}},
    };
    std::map<Pose::JointPair, bool> seen;
    Rig rig;
    for (Pose::Type type : {Pose::Body25, Pose::COCO}) {
        for (const Pose::JointPair& pair : zb::types::getJointPairs(type)) {
            SCOPED_TRACE(std::to_string(type) + ": " + std::to_string(pair.first) + "-" + std::to_string(pair.second));
            // Stops at a bone the table lacks, before table.at() below would throw.
            ASSERT_EQ(table.count(pair), 1u);
            Pose pose;
            pose.type = type;
            pose.joints[pair.first] = joint(5, 10);
            pose.joints[pair.second] = joint(25, 10);
            const Image image(20, 30);
            const Image out = draw(rig, image, {pose});
            EXPECT_EQ(pixel(out, 15, 10), table.at(pair));
            EXPECT_EQ(pixel(out, 15, 9), table.at(pair));  // three pixels thick
            // A line three pixels thick on row 10 covers rows 9 to 11, so row 13 must stay black.
            EXPECT_EQ(pixel(out, 15, 13), cv::Vec3b(0, 0, 0));
            // The bone must appear in the result only; the sender's image keeps its pixels.
            EXPECT_TRUE(isBlack(image));
            seen[pair] = true;
        }
    }
    // Each pair seen was found in the table, so equal sizes mean that no row is left over. A pair
    // listed by both pose types counts once, because seen is keyed by pair.
    EXPECT_EQ(seen.size(), table.size());
    for (const auto& [pair, color] : table) {
        const cv::Scalar s = zb::pose::boneColor(pair);
        EXPECT_EQ(cv::Vec3b(s[0], s[1], s[2]), color);
        EXPECT_EQ(s[3], 0.0);
    }
}

TEST(PoseDrawTest, PairsAreOrdered)
{
    // Neck to ShoulderR has a colour, but the lookup does not try the reverse order. The second
    // pair is a bone in neither order.
    EXPECT_THROW(zb::pose::boneColor({J::ShoulderR, J::Neck}), std::out_of_range);
    EXPECT_THROW(zb::pose::boneColor({J::Nose, J::HeelR}), std::out_of_range);
}

TEST(PoseDrawTest, ScoreThresholdIsZero)
{
    struct Case {
        float score;
        bool drawn;
    };
    // The NaN case fixes the form of the comparison: skipping on score < 0 lets NaN through, since
    // comparing with NaN is false, while drawing on score >= 0 would drop it.
    for (const Case c : {Case{-0.01f, false}, Case{0.0f, true}, Case{std::numeric_limits<float>::quiet_NaN(), true},
                         Case{-std::numeric_limits<float>::infinity(), false}}) {
        SCOPED_TRACE(c.score);
        Pose pose;
        // The neck keeps score 1, so the shoulder alone decides: one joint below zero is enough to
        // drop the bone.
        pose.joints[J::Neck] = joint(5, 10);
        pose.joints[J::ShoulderR] = joint(25, 10, c.score);
        Rig rig;
        const Image out = draw(rig, Image(20, 30), {pose});
        EXPECT_EQ(isBlack(out), !c.drawn);
    }
}

TEST(PoseDrawTest, JointsWithoutPixelsOrMissingSkipTheirBones)
{
    // Neck has no pixel: neck-to-shoulder and neck-to-hip go, shoulder-to-elbow stays.
    Pose pose;
    pose.joints[J::Neck] = joint(5, 5);
    // The neck stays in the map with a good score and lacks only its pixel, which is a different
    // case from a joint that is absent.
    pose.joints[J::Neck].pixel.reset();
    pose.joints[J::ShoulderR] = joint(5, 15);
    pose.joints[J::ElbowR] = joint(25, 15);
    pose.joints[J::HipMid] = joint(25, 5);
    Rig rig;
    const Image out = draw(rig, Image(20, 30), {pose});
    EXPECT_EQ(pixel(out, 15, 15), cv::Vec3b(255, 170, 0));
    cv::Mat drawn = zb::types::toCvMat(out).clone();
    // Painting the one expected bone black, with the same ends and thickness, must leave nothing;
    // any pixel still coloured belongs to a bone that should have been skipped.
    cv::line(drawn, {5, 15}, {25, 15}, cv::Scalar(0, 0, 0), 3, cv::LINE_8);
    EXPECT_EQ(cv::countNonZero(drawn.reshape(1)), 0);
}

TEST(PoseDrawTest, LinesLeavingTheImageAreClipped)
{
    Pose pose;
    pose.joints[J::Neck] = joint(-1000000000, 10);
    pose.joints[J::ShoulderR] = joint(1000000000, 10);
    pose.joints[J::ElbowR] = joint(-50, -50);  // shoulder to elbow crosses the image diagonally
    Rig rig;
    const Image out = draw(rig, Image(20, 30), {pose});
    // Columns 0 and 29 are the first and last, so the line has to reach both borders although its
    // joints lie far outside them.
    EXPECT_EQ(pixel(out, 0, 10), cv::Vec3b(255, 0, 0));
    EXPECT_EQ(pixel(out, 29, 10), cv::Vec3b(255, 0, 0));
}

TEST(PoseDrawTest, LaterBonesPaintOverEarlierOnes)
{
    // Two people, the second's bone over the first's.
    Pose first;
    first.joints[J::Neck] = joint(5, 10);
    first.joints[J::ShoulderR] = joint(25, 10);
    Pose second;
    second.joints[J::ShoulderL] = joint(5, 10);
    second.joints[J::ElbowL] = joint(25, 10);
    Rig rig;
    const Image out = draw(rig, Image(20, 30), {first, second});
    // Both bones have the same ends, so the second covers the first completely, and its exact
    // colour shows that lines replace pixels and do not blend.
    EXPECT_EQ(pixel(out, 15, 10), cv::Vec3b(170, 255, 0));
}

TEST(PoseDrawTest, EmptyPosesSendAnUnchangedCopyWithTheImagesTimestamp)
{
    Image image(4, 5, 7);
    Rig rig;
    auto& received = rig.sink<Image>("image");
    sendImage(rig, image, 123);
    // An empty list is still a message and completes the pair.
    sendPoses(rig, {}, 456);
    ASSERT_EQ(received.size(), 1u);
    const Image& out = received[0]->m_data;
    EXPECT_EQ(received[0]->m_timestamp, 123);
    // Even with nothing to draw, the result has memory of its own.
    EXPECT_NE(out.buffer().data(), image.buffer().data());
    EXPECT_EQ(cv::norm(zb::types::toCvMat(out), zb::types::toCvMat(image), cv::NORM_INF), 0.0);
}

TEST(PoseDrawTest, HeldMessagesMeetOnceAndWaitForTheOtherInput)
{
    Pose first;
    first.joints[J::Neck] = joint(5, 10);
    first.joints[J::ShoulderR] = joint(25, 10);
    Pose second;
    second.joints[J::ShoulderL] = joint(5, 10);
    second.joints[J::ElbowL] = joint(25, 10);
    Rig rig;
    auto& received = rig.sink<Image>("image");
    sendImage(rig, Image(20, 30), 1);
    sendPoses(rig, {first});
    // The first poses used up the image, so these are held and no second result appears yet.
    sendPoses(rig, {second});
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(pixel(received[0]->m_data, 15, 10), cv::Vec3b(255, 0, 0));
    sendImage(rig, Image(20, 30), 2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1]->m_timestamp, 2);
    // The second person's colour shows that the held poses were used and the first ones were not
    // drawn again.
    EXPECT_EQ(pixel(received[1]->m_data, 15, 10), cv::Vec3b(170, 255, 0));
}

TEST(PoseDrawTest, FailedCopyKeepsBothMessagesForTheNextDelivery)
{
    Pose pose;
    pose.joints[J::Neck] = joint(5, 10);
    pose.joints[J::ShoulderR] = joint(25, 10);
    Rig rig;
    auto& received = rig.sink<Image>("image");
    // The poses go first, so the delivery of the bad image is the one that completes the pair and
    // fails.
    sendPoses(rig, {pose});
    {
        zb::testing::StreamCapture capture;
        sendImage(rig, zb::TestAccess<Image>::rowsBeyondBuffer(20, 30));
        // The exception does not reach the sender: it is reported under the name of the input
        // whose delivery set off the drawing.
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"Input image: Exception occured in callback function: Index exceeds Matrix "
                                           "dimensions."});
    }
    EXPECT_TRUE(received.empty());
    // Only an image is sent here, so a result proves that the poses outlived the failure; the new
    // image takes the place of the bad one.
    sendImage(rig, Image(20, 30), 9);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(pixel(received[0]->m_data, 15, 10), cv::Vec3b(255, 0, 0));
}

TEST(PoseDrawTest, CopiesTakeNeitherPortsNorHeldMessages)
{
    // The body has no settings, so a copy is a body of no node, and an assignment leaves its
    // target as it was: still drawing on its own output, with what its own inputs gave it.
    Pose pose;
    pose.joints[J::Neck] = joint(5, 10);
    pose.joints[J::ShoulderR] = joint(25, 10);
    Rig a;
    Rig b;
    auto& fromA = a.sink<Image>("image");
    auto& fromB = b.sink<Image>("image");
    // Created here and not through sendImage, so that the test keeps a pointer whose use count it
    // can read.
    const auto held = zb::Message<Image>::create(1, Image(20, 30));
    b.node.input("image")->receive(held);
    // Counted after b has taken the message; a copy or assignment that carried the held image
    // along would raise the number.
    const long holders = held.use_count();
    {
        const PoseDraw copy(b.body());
        EXPECT_EQ(held.use_count(), holders);
    }
    a.body() = b.body();
    EXPECT_EQ(held.use_count(), holders);

    sendPoses(a, {pose});  // a holds no image: nothing is drawn
    // Had the assignment brought b's image over, these poses would have completed a pair at once.
    EXPECT_TRUE(fromA.empty());
    EXPECT_TRUE(fromB.empty());
    sendImage(a, Image(20, 30), 5);
    ASSERT_EQ(fromA.size(), 1u);
    EXPECT_EQ(fromA.last()->m_timestamp, 5);
    EXPECT_TRUE(fromB.empty());
    sendPoses(b, {pose});  // b still holds its image
    ASSERT_EQ(fromB.size(), 1u);
    EXPECT_EQ(fromB.last()->m_timestamp, 1);
    // What b draws goes to b's output alone, so a still has its single result.
    EXPECT_EQ(fromA.size(), 1u);
}

}  // namespace
