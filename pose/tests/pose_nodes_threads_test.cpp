// The two-input bodies of the pose library fed as a graph feeds them: the image or distance image
// from a camera thread, the poses from a detector thread. ThreadSanitizer sees no race, and every
// result comes out once, in the order of the deliveries that completed it.
#include <gtest/gtest.h>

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

}  // namespace
