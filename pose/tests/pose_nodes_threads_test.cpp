// The bodies of the pose library fed as a graph feeds them: the two-input bodies with the image or
// distance image from a camera thread and the poses from a detector thread, and the tracking with
// pose sets from two senders at once while the host re-initialises it. ThreadSanitizer sees no
// race, and every result comes out once (the two-input bodies' in the order of the deliveries
// that completed them).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "calib/camera.h"
#include "calib/projection_model.h"
#include "framework/input.h"
#include "framework/node.h"
#include "pose/pose_3d_from_dist.h"
#include "pose/pose_draw.h"
#include "pose/pose_tracking.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace {

using zb::types::Pose;
using Poses = std::vector<Pose>;
using J = Pose::Joint;

constexpr int kMessages = 400;
constexpr std::int64_t kPosesBase = 1000000;  // poses are stamped apart from the images

Poses twoJoints()
{
    Pose pose;
    for (auto [kind, x] : {std::pair{J::Neck, 2}, std::pair{J::ShoulderR, 6}}) {
        J joint;
        joint.pixel = zb::types::Point2d<int>{x, 4};
        joint.score = 1.0f;
        pose.joints[kind] = joint;
    }
    return {pose};
}

// Records the timestamps of what a body sends, from whatever thread sends it.
template <typename T>
struct Sink {
    explicit Sink(zb::OutputBase& output)
    {
        input = zb::createInput<T>(node, "in", [this](const std::shared_ptr<zb::Message<T>>& m) {
            std::lock_guard<std::mutex> lock(mutex);
            timestamps.push_back(m->timestamp());
        });
        output.connect(*input);
    }
    // At least one result (the later of the two last deliveries completes a pair), at most one
    // per message of an input, each from a different delivery and in order.
    void expectResultsInOrder(std::int64_t first, std::int64_t end)
    {
        std::lock_guard<std::mutex> lock(mutex);
        ASSERT_FALSE(timestamps.empty());
        EXPECT_LE(timestamps.size(), static_cast<std::size_t>(kMessages));
        std::int64_t previous = first - 1;
        for (std::int64_t t : timestamps) {
            ASSERT_GT(t, previous);
            ASSERT_LT(t, end);
            previous = t;
        }
    }

    zb::NodeBase node;
    zb::Input<T>* input;
    std::mutex mutex;
    std::vector<std::int64_t> timestamps;
};

// Delivers kMessages of each kind, each kind from a thread of its own; `a` is stamped 0, 1, ...
// and `b` kPosesBase, kPosesBase + 1, ...
template <typename A, typename B>
void feedFromTwoThreads(zb::InputBase& inA, const A& a, zb::InputBase& inB, const B& b)
{
    std::thread first([&] {
        for (int i = 0; i < kMessages; ++i)
            inA.receive(zb::Message<A>::create(i, a));
    });
    std::thread second([&] {
        for (int i = 0; i < kMessages; ++i)
            inB.receive(zb::Message<B>::create(kPosesBase + i, b));
    });
    first.join();
    second.join();
}

TEST(PoseNodesThreadsTest, PoseDrawFedFromTwoThreads)
{
    using Image = zb::pose::PoseDraw::Image;
    zb::Node<zb::pose::PoseDraw> node;
    Sink<Image> sink(*node.output("image"));
    feedFromTwoThreads(*node.input("image"), Image(8, 8), *node.input("poses"), twoJoints());
    sink.expectResultsInOrder(0, kMessages);  // stamped with the image's timestamp
}

TEST(PoseNodesThreadsTest, Pose3dFromDistFedFromTwoThreadsWhileTheCameraChanges)
{
    using Distance = zb::pose::Pose3dFromDist::Distance;
    zb::Node<zb::pose::Pose3dFromDist> node;
    Sink<Poses> sink(*node.output("poses"));
    zb::calib::Camera cameras[2];
    cameras[1].setIntrinsic(zb::calib::Intrinsic(zb::calib::ProjectionModelType::Perspective, 8, 8, 1.0, 1.0));
    std::thread host([&] {
        for (int i = 0; i < kMessages; ++i)
            node.body().setCameraModel(cameras[i % 2]);
    });
    feedFromTwoThreads(*node.input("distance"), Distance(8, 8, 1500), *node.input("poses"), twoJoints());
    host.join();
    sink.expectResultsInOrder(kPosesBase, kPosesBase + kMessages);  // stamped with the poses'
}

// A person of three joints at x, for the tracker.
Poses personAt(float x)
{
    Pose pose;
    for (const J::Type kind : {J::Nose, J::Neck, J::HipMid}) {
        pose.joints[kind].type = kind;
        pose.joints[kind].position = zb::types::Point3d<float>{x, 100.0f * kind, 2000.0f};
    }
    return {pose};
}

TEST(PoseNodesThreadsTest, PoseTrackingFedFromTwoThreads)
{
    zb::testing::BodyRig<zb::pose::PoseTracking> rig;
    auto& received = rig.sink<Poses>("poses");
    ASSERT_TRUE(rig.node.init());
    zb::testing::StreamCapture capture;
    feedFromTwoThreads(*rig.node.input("poses"), personAt(0.0f), *rig.node.input("poses"), personAt(5000.0f));
    EXPECT_EQ(capture.out(), "");
    // One result per delivery, stamped with its timestamp.
    std::vector<std::int64_t> stamps = received.timestamps();
    std::sort(stamps.begin(), stamps.end());
    std::vector<std::int64_t> expected;
    for (int i = 0; i < kMessages; ++i)
        expected.push_back(i);
    for (int i = 0; i < kMessages; ++i)
        expected.push_back(kPosesBase + i);
    EXPECT_EQ(stamps, expected);
}

TEST(PoseNodesThreadsTest, PoseTrackingDeinitialisedWhileDelivering)
{
    // The host takes the tracker down and builds it again while a sender delivers: each delivery
    // finds a tracker and is answered, or finds none and is refused, and never a tracker that is
    // going.
    zb::testing::BodyRig<zb::pose::PoseTracking> rig;
    auto& received = rig.sink<Poses>("poses");
    ASSERT_TRUE(rig.node.init());
    zb::testing::StreamCapture capture;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kMessages; ++i)
            rig.node.input("poses")->receive(zb::Message<Poses>::create(i, personAt(0.0f)));
        done = true;
    });
    do {
        rig.node.deinit();
        EXPECT_TRUE(rig.node.init());
    } while (!done);
    sender.join();
    const std::string refusal = "Input poses: Exception occured in callback function: pose tracker not initialised";
    std::size_t refused = 0;
    for (const std::string& line : capture.outLines()) {
        EXPECT_EQ(line, refusal);
        refused += line == refusal;
    }
    EXPECT_EQ(received.size() + refused, static_cast<std::size_t>(kMessages));
}

}  // namespace
