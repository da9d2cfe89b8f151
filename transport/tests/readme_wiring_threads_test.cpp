// The README's wiring of a thread merge, as it stands there: a camera's images and a detector's
// poses, sent from two threads, leave the merge as one set.
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "framework/element_types.h"
#include "framework/matrix.h"
#include "framework/node.h"
#include "platform/types/pose.h"
#include "transport/tests/wired_nodes.h"
#include "transport/thread_merge.h"

namespace {

using Image = zb::types::Matrix<zb::uint8, 3>;
using Poses = std::vector<zb::types::Pose>;

TEST(ReadmeWiringThreadsTest, ImagesAndPosesFromTwoThreadsLeaveAsOneSet)
{
    zb::testing::Source cameraNode, detectorNode;
    zb::testing::Sink drawNode;
    cameraNode.addOutput<Image>("image");
    detectorNode.addOutput<Poses>("poses");
    drawNode.addInput<Image>("image");
    drawNode.addInput<Poses>("poses");
    zb::NodeBase* camera = &cameraNode.node;
    zb::NodeBase* detector = &detectorNode.node;
    zb::NodeBase* draw = &drawNode.node;

    // README
    zb::Node<zb::transport::ThreadMerge> merge;
    merge.body().addInput<Image>("image");            // a queue of 16 frames; a depth is the second argument
    merge.body().addInput<Poses>("poses");
    zb::connect(*camera, "image", merge, "image");    // fed from the camera's thread
    zb::connect(*detector, "poses", merge, "poses");  // and from the detector's
    zb::connect(merge, "image", *draw, "image");      // each set leaves on the merge's worker thread
    zb::connect(merge, "poses", *draw, "poses");
    merge.init(); merge.start();
    // README

    std::thread cameraThread([&] { cameraNode.send<Image>("image", 1000, Image(4, 3)); });
    std::thread detectorThread([&] { detectorNode.send<Poses>("poses", 1200, Poses(2)); });
    cameraThread.join();
    detectorThread.join();
    ASSERT_TRUE(drawNode.waitForCount(2));
    merge.stop();
    merge.deinit();
    EXPECT_EQ(drawNode.timestamps("image"), std::vector<std::int64_t>{1000});
    EXPECT_EQ(drawNode.timestamps("poses"), std::vector<std::int64_t>{1200});
}

}  // namespace
