// The thread merge's own inputs, wired by port names from a source to a sink as a host wires them,
// fed from several threads while its worker forwards.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/element_types.h"
#include "framework/node.h"
#include "testing/stream_capture.h"
#include "transport/tests/wired_nodes.h"
#include "transport/thread_merge.h"

namespace {

using zb::transport::ThreadMerge;
using Stamps = std::vector<std::int64_t>;

constexpr std::int64_t kStep = 10000;  // between frames of one stream: far outside the window

// A merge whose inputs "left" (float) and "right" (int32) are fed by a source and whose outputs
// of the same names feed a sink.
struct Rig {
    explicit Rig(std::size_t depth = ThreadMerge::kDefaultDepth)
    {
        merge.addInput<float>("left", depth);
        merge.addInput<zb::int32>("right", depth);
        zb::testing::wireLeftAndRight(source, node, sink);
    }
    void send(const std::string& name, std::int64_t timestamp)
    {
        if (name == "left")
            source.send<float>(name, timestamp);
        else
            source.send<zb::int32>(name, timestamp);
    }
    void start()
    {
        ASSERT_TRUE(node.init());
        ASSERT_TRUE(node.start());
    }

    zb::testing::Source source;
    zb::testing::Sink sink;
    zb::Node<ThreadMerge> node;
    ThreadMerge& merge = node.body();
};

TEST(ThreadMergeInputsThreadsTest, TwoProducersAtFullSpeedGiveEveryFrameInWholeOrderedSets)
{
    constexpr int kFrames = 3000;
    zb::testing::StreamCapture capture;
    Rig rig(kFrames);  // deep enough that no queue overflows
    EXPECT_EQ(rig.node.input("right")->typeName(), "int32");
    rig.start();
    auto produce = [&](const char* name) {
        for (int i = 0; i < kFrames; ++i)
            rig.send(name, i * kStep);
    };
    std::thread left(produce, "left");
    std::thread right(produce, "right");
    left.join();
    right.join();
    ASSERT_TRUE(rig.sink.waitForCount(2 * kFrames));
    rig.node.stop();

    // The worker forwards a set's frames one after the other, so each set is two neighbours.
    const auto events = rig.sink.events();
    ASSERT_EQ(events.size(), 2u * kFrames);
    for (int i = 0; i < kFrames; ++i) {
        const auto& a = events[2 * i];
        const auto& b = events[2 * i + 1];
        ASSERT_NE(a.input, b.input) << "set " << i;
        ASSERT_EQ(a.timestamp, i * kStep) << "set " << i;
        ASSERT_EQ(b.timestamp, i * kStep) << "set " << i;
    }
    EXPECT_EQ(rig.merge.overflowDrops("left"), 0u);
    EXPECT_EQ(rig.merge.overflowDrops("right"), 0u);
    EXPECT_TRUE(capture.outLines().empty());
}

TEST(ThreadMergeInputsThreadsTest, AFullQueueDropsItsOldestFrameAndCountsIt)
{
    zb::testing::StreamCapture capture;  // every line below comes from this thread
    Rig rig(3);
    rig.send("left", 0);  // before start: ignored, not counted
    rig.start();
    // "right" holds nothing, so the worker forwards nothing and "left" fills up.
    for (int i = 0; i < 5; ++i)
        rig.send("left", i * kStep);
    EXPECT_EQ(rig.merge.overflowDrops("left"), 2u);
    EXPECT_EQ(rig.merge.overflowDrops("right"), 0u);
    EXPECT_EQ(rig.merge.overflowDrops("unknown"), 0u);
    const std::string line = "ThreadMerge: queue full, dropping oldest frame on input left";
    EXPECT_EQ(capture.outLines(), (std::vector<std::string>{line, line}));

    // The oldest frame left is the third: it meets the first frame on "right".
    rig.send("right", 2 * kStep);
    ASSERT_TRUE(rig.sink.waitForCount(2));
    rig.node.stop();
    EXPECT_EQ(rig.sink.timestamps("left"), Stamps{2 * kStep});
    EXPECT_EQ(rig.sink.timestamps("right"), Stamps{2 * kStep});

    // A queue that could hold nothing is refused, and the name stays free.
    EXPECT_THROW(rig.merge.addInput<float>("none", 0), std::invalid_argument);
    EXPECT_EQ(rig.node.input("none"), nullptr);
    EXPECT_EQ(rig.node.output("none"), nullptr);
}

TEST(ThreadMergeInputsThreadsTest, RemovingAnInputWhileProducersRunTakesItsPortsAndQueueTogether)
{
    Rig rig;
    rig.start();
    // Each producer keeps within a few frames of what the sink has seen of "left", so that no
    // queue overflows and no frame is dropped for lining up.
    std::atomic<bool> done{false};
    auto produce = [&](const char* name) {
        for (std::int64_t i = 0; !done; ++i) {
            while (!done && static_cast<std::int64_t>(rig.sink.count("left")) + 8 < i)
                std::this_thread::yield();
            rig.send(name, i * kStep);
        }
    };
    std::thread left(produce, "left");
    std::thread right(produce, "right");
    ASSERT_TRUE(rig.sink.waitForCount(40));

    rig.merge.remove("right");
    EXPECT_EQ(rig.node.input("right"), nullptr);
    EXPECT_EQ(rig.node.output("right"), nullptr);
    EXPECT_EQ(rig.source.node.output("right")->connectionCount(), 0u);
    // "left" now goes on alone.
    const std::size_t leftBefore = rig.sink.count("left");
    ASSERT_TRUE(rig.sink.waitForCount("left", leftBefore + 20));
    done = true;
    left.join();
    right.join();
    rig.node.stop();

    // Every frame of "left" went out once, in order; every frame of "right" went with its partner.
    const Stamps lefts = rig.sink.timestamps("left");
    for (std::size_t i = 0; i < lefts.size(); ++i)
        ASSERT_EQ(lefts[i], static_cast<std::int64_t>(i) * kStep);
    const std::set<std::int64_t> leftSet(lefts.begin(), lefts.end());
    const Stamps rights = rig.sink.timestamps("right");
    EXPECT_FALSE(rights.empty());
    for (std::int64_t t : rights)
        EXPECT_EQ(leftSet.count(t), 1u) << t;
    EXPECT_EQ(rig.merge.overflowDrops("left"), 0u);
}

}  // namespace
