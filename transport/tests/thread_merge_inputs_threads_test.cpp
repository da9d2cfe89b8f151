// The thread merge's own inputs, wired by port names from a source to a sink as a host wires them,
// fed from several threads while its worker forwards.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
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

using zb::transport::MergeBufferBase;
using zb::transport::ThreadMerge;
using Stamps = std::vector<std::int64_t>;

constexpr std::int64_t kStep = 10000;  // between frames of one stream: far outside the window

// A merge whose inputs "left" (float) and "right" (int32) are fed by a source and whose outputs
// of the same names feed a sink.
struct Rig : zb::testing::LeftAndRight<ThreadMerge> {
    explicit Rig(std::size_t depth = ThreadMerge::kDefaultDepth) : LeftAndRight(depth) {}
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

    ThreadMerge& merge = body;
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

// A frame arriving at a queue of addInput cuts the worker's wait short. The worker counts such
// wake-ups; a frame that arrives while it is inside a look (which it reads the count before)
// must end the wait that follows at once, not when the wait's 100 ms run out.
TEST(ThreadMergeInputsThreadsTest, AFrameArrivingAtAQueueWakesTheWorker)
{
    // A host buffer that never holds a frame and holds the worker's first look at it until the
    // test lets it go on.
    class Gate : public MergeBufferBase {
    public:
        bool waitUntilAsked()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_asked; });
        }
        void release()
        {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_released = true;
            }
            m_changed.notify_all();
        }
        std::uint64_t size() override
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_asked = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
            return 0;
        }
        void forward() override {}
        void clear() override {}
        void setEnabled(bool) override {}
        std::int64_t frontTimestamp() override { return 0; }
        void dropFront() override {}

    private:
        std::mutex m_mutex;
        std::condition_variable m_changed;
        bool m_asked = false;
        bool m_released = false;
    };

    Rig rig;
    auto gate = std::make_unique<Gate>();
    Gate* g = gate.get();
    rig.merge.add("gate", std::move(gate));
    rig.start();
    // Whatever order the worker asks its buffers in, with frames in both queues it gets to the gate.
    rig.send("left", 0);
    rig.send("right", 0);
    ASSERT_TRUE(g->waitUntilAsked());
    const std::uint64_t before = rig.merge.wakeups();
    rig.send("left", kStep);
    g->release();
    EXPECT_TRUE(zb::testing::eventually([&] { return rig.merge.wakeups() > before; }));
    rig.node.stop();
}

TEST(ThreadMergeInputsThreadsTest, AnInputAddedWhileTheMergeRunsTakesPart)
{
    zb::testing::Source source;
    zb::testing::Sink sink;
    zb::Node<ThreadMerge> node;
    ThreadMerge& merge = node.body();
    source.addOutput<float>("left");
    source.addOutput<zb::int32>("right");
    sink.addInput<float>("left");
    sink.addInput<zb::int32>("right");
    merge.addInput<float>("left");
    zb::connect(source.node, "left", node, "left");
    zb::connect(node, "left", sink.node, "left");
    ASSERT_TRUE(node.init());
    ASSERT_TRUE(node.start());
    source.send<float>("left", 0);
    ASSERT_TRUE(sink.waitForCount(1));

    merge.addInput<zb::int32>("right");
    zb::connect(source.node, "right", node, "right");
    zb::connect(node, "right", sink.node, "right");
    source.send<float>("left", kStep);
    source.send<zb::int32>("right", kStep);
    ASSERT_TRUE(sink.waitForCount(3));
    node.stop();
    EXPECT_EQ(sink.timestamps("left"), (Stamps{0, kStep}));
    EXPECT_EQ(sink.timestamps("right"), Stamps{kStep});
}

// A receiver of "left" fails once, on frame 0, with what reaches the merge's forward: an
// exception of a port that is not the framework's input, or a callback's exception that is not a
// std::exception. The merge reports it, and the frame that failed is all that is lost: the
// queue had taken it out, and nothing else goes with it.
TEST(ThreadMergeInputsThreadsTest, AFailedSendCostsTheFailedFrameOnly)
{
    // A foreign input: what its receive throws reaches the sending output.
    class ForeignInput : public zb::InputBase {
    public:
        ~ForeignInput() override { detach(); }
        void receive(const std::shared_ptr<zb::MessageBase>& m) override
        {
            if (m->timestamp() == 0 && !m_failed.exchange(true))
                throw std::runtime_error("receiver failed");
        }
        std::string typeName() const override { return "float"; }
        bool isEnabled() const override { return true; }
        void setEnabled(bool) override {}
        bool isPaused() const override { return false; }
        void setPaused(bool) override {}

    private:
        std::atomic<bool> m_failed{false};
    };
    struct Case {
        const char* label;
        std::function<void(zb::NodeBase&)> addReceiver;  // as "in" of the node it is given
        const char* what;
    };
    const Case cases[] = {
        {"a foreign input's std::exception",
         [](zb::NodeBase& n) { n.addInput("in", std::make_unique<ForeignInput>()); }, "receiver failed"},
        {"a callback's int",
         [](zb::NodeBase& n) {
             auto failed = std::make_shared<bool>(false);
             zb::createInput<float>(n, "in", [failed](const std::shared_ptr<zb::Message<float>>& m) {
                 if (m->timestamp() == 0 && !*failed) {
                     *failed = true;
                     throw 42;
                 }
             });
         },
         "unknown exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zb::testing::StreamCapture capture;
        Rig rig;
        zb::NodeBase receiver;
        c.addReceiver(receiver);
        zb::connect(rig.node, "left", receiver, "in");  // after the sink, which gets the frame first
        rig.start();
        // "left" holds all its frames before "right" lets the first set go.
        for (std::int64_t t : {std::int64_t{0}, kStep, 2 * kStep})
            rig.send("left", t);
        for (std::int64_t t : {std::int64_t{0}, kStep, 2 * kStep})
            rig.send("right", t);
        ASSERT_TRUE(rig.sink.waitUntil([](const std::vector<zb::testing::Sink::Event>& events) {
            int last = 0;
            for (const auto& e : events)
                last += e.timestamp == 2 * kStep ? 1 : 0;
            return last == 2;
        }));
        rig.node.stop();
        EXPECT_EQ(rig.sink.timestamps("left"), (Stamps{0, kStep, 2 * kStep}));
        EXPECT_EQ(rig.sink.timestamps("right"), (Stamps{0, kStep, 2 * kStep}));
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"ThreadMerge: exception on input left: " + std::string(c.what)});
    }
}

// A port that the host adds under a name of the merge's own is refused, so the queue never sends
// through a destroyed output; remove takes off the merge's ports only, never the host's.
TEST(ThreadMergeInputsThreadsTest, HostPortsUnderTheMergesNamesAreRefusedAndLeftAlone)
{
    zb::testing::StreamCapture capture;
    Rig rig;
    zb::OutputBase* output = rig.node.output("left");
    zb::InputBase* input = rig.node.input("left");
    try {
        rig.node.addOutput("left", std::make_unique<zb::Output<float>>());
        ADD_FAILURE() << "the host's output replaced the merge's";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "output left is held by the node's body and cannot be replaced");
    }
    EXPECT_THROW(zb::createInput<float>(rig.node, "left", [](const std::shared_ptr<zb::Message<float>>&) {}),
                 std::invalid_argument);
    EXPECT_EQ(rig.node.output("left"), output);
    EXPECT_EQ(rig.node.input("left"), input);
    rig.start();
    rig.send("left", 0);
    rig.send("right", 0);
    ASSERT_TRUE(rig.sink.waitForCount(2));
    rig.node.stop();

    // Host ports under a name where the merge holds nothing, or a buffer of the host's, stay.
    rig.merge.remove("left");
    EXPECT_EQ(rig.node.input("left"), nullptr);
    EXPECT_EQ(rig.node.output("left"), nullptr);
    auto* hostInput = zb::createInput<float>(rig.node, "left", [](const std::shared_ptr<zb::Message<float>>&) {});
    auto* hostOutput = new zb::Output<float>();
    rig.node.addOutput("left", std::unique_ptr<zb::OutputBase>(hostOutput));
    rig.merge.remove("left");
    class Empty : public MergeBufferBase {
        std::uint64_t size() override { return 0; }
        void forward() override {}
        void clear() override {}
        void setEnabled(bool) override {}
        std::int64_t frontTimestamp() override { return 0; }
        void dropFront() override {}
    };
    rig.merge.add("left", std::make_unique<Empty>());
    rig.merge.remove("left");
    EXPECT_EQ(rig.node.input("left"), hostInput);
    EXPECT_EQ(rig.node.output("left"), hostOutput);
}

// A receiver on the worker that calls back into the merge would wait for the worker, which waits
// for the receiver: the call is refused, the receiver's input reports it, and the merge goes on.
TEST(ThreadMergeInputsThreadsTest, CallsIntoTheMergeFromItsOwnDeliveryAreRefused)
{
    struct Case {
        const char* label;
        std::function<void(ThreadMerge&)> call;
        const char* what;
    };
    const Case cases[] = {
        {"remove", [](ThreadMerge& m) { m.remove("left"); },
         "ThreadMerge: cannot remove left from inside its own delivery"},
        {"reset", [](ThreadMerge& m) { m.reset(); }, "ThreadMerge: cannot reset from inside its own delivery"},
        {"addInput", [](ThreadMerge& m) { m.addInput<float>("more"); },
         "ThreadMerge: cannot add more from inside its own delivery"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zb::testing::StreamCapture capture;
        Rig rig;
        zb::NodeBase receiver;
        auto* in = zb::createInput<float>(receiver, "in", [&](const std::shared_ptr<zb::Message<float>>& m) {
            if (m->timestamp() == 0)
                c.call(rig.merge);
        });
        rig.node.output("left")->connect(*in);
        rig.start();
        for (std::int64_t t : {std::int64_t{0}, kStep}) {
            rig.send("left", t);
            rig.send("right", t);
        }
        ASSERT_TRUE(rig.sink.waitForCount(4));
        rig.node.stop();
        EXPECT_EQ(rig.sink.timestamps("left"), (Stamps{0, kStep}));
        EXPECT_NE(rig.node.input("left"), nullptr);
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"Input in: Exception occured in callback function: " + std::string(c.what)});
    }
}

TEST(ThreadMergeInputsThreadsTest, HostThreadsAddAndRemoveInputsWhileTheMergeRuns)
{
    zb::testing::StreamCapture capture;  // full queues report from the feeding thread
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        Rig rig;
        rig.start();
        const std::set<std::string> kept = zb::testing::addAndRemoveWhileFed(rig, kStep);

        // The inputs that hold nothing held every set back; without them "left" and "right" go on.
        const std::size_t before = rig.sink.count("right");
        for (const auto& name : kept)
            rig.merge.remove(name);
        for (std::int64_t i = 0; i < 3; ++i) {
            rig.send("left", (std::int64_t{1} << 40) + i * kStep);
            rig.send("right", (std::int64_t{1} << 40) + i * kStep);
        }
        EXPECT_TRUE(rig.sink.waitForCount("right", before + 1));
        rig.node.stop();
    }
}

}  // namespace
