// The thread merge's worker over merge buffers written as a host writes them. Buffers are filled
// by the test thread while the worker examines them; every wait is on a condition.
#include "transport/thread_merge.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/node.h"
#include "testing/stream_capture.h"

namespace {

using zb::transport::MergeBufferBase;
using zb::transport::ThreadMerge;

struct Event {
    std::string input;
    std::string what;  // "enabled", "disabled", "forward", "drop", "clear", "destroyed"
    std::int64_t timestamp = 0;
};

// What the buffers of one test saw, in order, shared between the worker and the test thread.
class Journal {
public:
    struct State {
        std::size_t count(const std::string& what) const
        {
            std::size_t n = 0;
            for (const auto& e : events)
                n += e.what == what ? 1 : 0;
            return n;
        }
        int looks(const std::string& input) const
        {
            auto it = sizeCalls.find(input);
            return it == sizeCalls.end() ? 0 : it->second;
        }
        std::vector<Event> events;
        std::map<std::string, int> sizeCalls;
    };

    void add(Event event)
    {
        update([&](State& s) { s.events.push_back(std::move(event)); });
    }
    void countSizeCall(const std::string& input)
    {
        update([&](State& s) { ++s.sizeCalls[input]; });
    }

    State state() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_state;
    }
    std::vector<Event> events() const { return state().events; }
    std::size_t count(const std::string& what) const { return state().count(what); }
    // The timestamps of one kind of event on one input, in order.
    std::vector<std::int64_t> timestamps(const std::string& input, const std::string& what) const
    {
        std::vector<std::int64_t> result;
        for (const auto& e : events()) {
            if (e.input == input && e.what == what)
                result.push_back(e.timestamp);
        }
        return result;
    }

    // Generous: the worker looks at its buffers at least every 100 ms.
    bool waitUntil(const std::function<bool(const State&)>& done)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(m_state); });
    }
    bool waitForCount(const std::string& what, std::size_t n)
    {
        return waitUntil([&](const State& s) { return s.count(what) >= n; });
    }
    // Until the worker has asked the buffer for its size `more` more times: it has looked again.
    bool waitForLooks(const std::string& input, int more)
    {
        const int target = state().looks(input) + more;
        return waitUntil([&](const State& s) { return s.looks(input) >= target; });
    }

private:
    template <typename F>
    void update(F change)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            change(m_state);
        }
        m_changed.notify_all();
    }

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    State m_state;
};

// A host's merge buffer: a queue of timestamps with its own lock against the worker. It notes
// any call from the worker while the merge has not enabled it.
class QueueBuffer : public MergeBufferBase {
public:
    QueueBuffer(std::string name, Journal& journal) : m_name(std::move(name)), m_journal(journal) {}
    ~QueueBuffer() override { m_journal.add({m_name, "destroyed"}); }

    void push(std::int64_t timestamp)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_frames.push_back(timestamp);
    }
    int callsWhileDisabled() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_callsWhileDisabled;
    }
    // The next call of `call` ("size", "frontTimestamp" or "forward") made while the front frame
    // is `front` throws: a std::runtime_error, or an int when `standard` is false.
    void failAt(const std::string& call, std::int64_t front, bool standard = true)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failingCall = call;
        m_failingFront = front;
        m_failStandard = standard;
    }

    std::uint64_t size() override
    {
        m_journal.countSizeCall(m_name);
        std::lock_guard<std::mutex> lock(m_mutex);
        noteWorkerCall();
        failIfAt("size");
        return m_frames.size();
    }
    std::int64_t frontTimestamp() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        noteWorkerCall();
        failIfAt("frontTimestamp");
        return m_frames.front();
    }
    void dropFront() override { m_journal.add({m_name, "drop", take()}); }
    void forward() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            failIfAt("forward");
        }
        m_journal.add({m_name, "forward", take()});
    }
    void clear() override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_frames.clear();
        }
        m_journal.add({m_name, "clear"});
    }
    void setEnabled(bool enabled) override
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_enabled = enabled;
        }
        m_journal.add({m_name, enabled ? "enabled" : "disabled"});
    }

private:
    std::int64_t take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        noteWorkerCall();
        const std::int64_t front = m_frames.front();
        m_frames.pop_front();
        return front;
    }
    void noteWorkerCall() { m_callsWhileDisabled += m_enabled ? 0 : 1; }
    void failIfAt(const std::string& call)
    {
        if (call != m_failingCall || m_frames.empty() || m_frames.front() != m_failingFront)
            return;
        m_failingCall.clear();
        if (!m_failStandard)
            throw 42;
        throw std::runtime_error(m_name + " failed in " + call);
    }

    std::string m_name;
    Journal& m_journal;
    mutable std::mutex m_mutex;
    std::deque<std::int64_t> m_frames;
    bool m_enabled = false;
    int m_callsWhileDisabled = 0;
    std::string m_failingCall;
    std::int64_t m_failingFront = 0;
    bool m_failStandard = true;
};

// One merge node with its buffers. The capture is made before the worker starts and read after
// it has been joined; the node goes first, so its buffers still find the journal.
struct Rig {
    QueueBuffer* add(const std::string& name, std::initializer_list<std::int64_t> frames = {})
    {
        auto buffer = std::make_unique<QueueBuffer>(name, journal);
        for (auto t : frames)
            buffer->push(t);
        QueueBuffer* raw = buffer.get();
        buffers[name] = raw;
        node.body().add(name, std::move(buffer));
        return raw;
    }
    void start()
    {
        ASSERT_TRUE(node.init());
        ASSERT_TRUE(node.start());
    }
    void stop()
    {
        node.stop();
        for (const auto& [name, buffer] : buffers)
            EXPECT_EQ(buffer->callsWhileDisabled(), 0) << name;
    }
    std::vector<std::string> lines() const { return capture.outLines(); }

    Journal journal;
    zb::testing::StreamCapture capture;
    zb::Node<ThreadMerge> node;
    ThreadMerge& merge = node.body();
    std::map<std::string, QueueBuffer*> buffers;  // the ones not removed
};

std::string dropLine(const std::string& input)
{
    return "ThreadMerge: dropping frame on input " + input;
}
using Stamps = std::vector<std::int64_t>;

TEST(ThreadMergeThreadsTest, FrontsWithinTheWindowGoTogetherTheOldestOtherwiseIsDropped)
{
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    struct Case {
        const char* label;
        std::int64_t a, b;
        const char* dropped;  // null: forwarded together
    };
    const Case cases[] = {
        {"equal", 5, 5, nullptr},
        {"exactly 1000 apart", 0, 1000, nullptr},
        {"1000 apart, later first", 1000, 0, nullptr},
        {"1001 apart", 0, 1001, "A"},
        {"1001 apart, later first", 1001, 0, "B"},
        {"negative", -2000, -500, "A"},
        {"whole range apart", kMin, kMax, "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Rig rig;
        rig.add("A", {c.a});
        rig.add("B", {c.b});
        rig.start();
        if (c.dropped == nullptr) {
            ASSERT_TRUE(rig.journal.waitForCount("forward", 2));
        } else {
            ASSERT_TRUE(rig.journal.waitForCount("drop", 1));
        }
        rig.stop();
        if (c.dropped == nullptr) {
            EXPECT_EQ(rig.journal.timestamps("A", "forward"), Stamps{c.a});
            EXPECT_EQ(rig.journal.timestamps("B", "forward"), Stamps{c.b});
            EXPECT_TRUE(rig.lines().empty());
        } else {
            const std::string kept = std::string(c.dropped) == "A" ? "B" : "A";
            EXPECT_EQ(rig.journal.timestamps(c.dropped, "drop"), (Stamps{std::string(c.dropped) == "A" ? c.a : c.b}));
            EXPECT_EQ(rig.journal.count("forward"), 0u);
            EXPECT_TRUE(rig.journal.timestamps(kept, "drop").empty());
            EXPECT_EQ(rig.lines(), std::vector<std::string>{dropLine(c.dropped)});
        }
    }
}

TEST(ThreadMergeThreadsTest, DropsUntilTheFrontsLineUpAndKeepsTheRest)
{
    Rig rig;
    rig.add("A", {0, 2000, 4000});
    QueueBuffer* b = rig.add("B", {3000});
    rig.start();
    ASSERT_TRUE(rig.journal.waitForCount("forward", 2));
    // A still holds 4000 and the worker waits for B; its next frame completes the next set.
    b->push(4100);
    ASSERT_TRUE(rig.journal.waitForCount("forward", 4));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "drop"), Stamps{0});
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), (Stamps{2000, 4000}));
    EXPECT_EQ(rig.journal.timestamps("B", "forward"), (Stamps{3000, 4100}));
    EXPECT_TRUE(rig.journal.timestamps("B", "drop").empty());
    EXPECT_EQ(rig.lines(), std::vector<std::string>{dropLine("A")});
}

TEST(ThreadMergeThreadsTest, DropsFromSeveralBuffersInOneCheck)
{
    Rig rig;
    rig.add("A", {0, 4500});
    rig.add("B", {0, 4600});
    rig.add("C", {5000});
    rig.start();
    ASSERT_TRUE(rig.journal.waitForCount("forward", 3));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), Stamps{4500});
    EXPECT_EQ(rig.journal.timestamps("B", "forward"), Stamps{4600});
    EXPECT_EQ(rig.journal.timestamps("C", "forward"), Stamps{5000});
    EXPECT_EQ(rig.journal.timestamps("A", "drop"), Stamps{0});
    EXPECT_EQ(rig.journal.timestamps("B", "drop"), Stamps{0});
    // Both zeros are dropped, in the order the merge reaches the buffers.
    const auto lines = rig.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ((std::set<std::string>(lines.begin(), lines.end())),
              (std::set<std::string>{dropLine("A"), dropLine("B")}));
}

TEST(ThreadMergeThreadsTest, AnEmptyBufferHoldsBackEveryOtherFrame)
{
    Rig rig;
    rig.add("A", {0, 1000});
    QueueBuffer* b = rig.add("B");
    rig.add("C", {1000});
    rig.start();
    // The worker has looked, found B empty and waited, and looked again.
    ASSERT_TRUE(rig.journal.waitForLooks("B", 2));
    EXPECT_EQ(rig.journal.count("forward"), 0u);
    EXPECT_EQ(rig.journal.count("drop"), 0u);
    b->push(600);
    ASSERT_TRUE(rig.journal.waitForCount("forward", 3));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), Stamps{0});
    EXPECT_EQ(rig.journal.timestamps("B", "forward"), Stamps{600});
    EXPECT_EQ(rig.journal.timestamps("C", "forward"), Stamps{1000});
    EXPECT_TRUE(rig.lines().empty());
}

TEST(ThreadMergeThreadsTest, RemovedBuffersLeaveTheSets)
{
    Rig rig;
    QueueBuffer* a = rig.add("A", {0});
    QueueBuffer* b = rig.add("B", {0});
    rig.add("C");
    rig.start();
    ASSERT_TRUE(rig.journal.waitForLooks("C", 1));
    rig.merge.remove("unknown");
    ASSERT_TRUE(rig.journal.waitForLooks("C", 2));  // C still takes part and still holds the set back
    EXPECT_EQ(rig.journal.count("forward"), 0u);

    rig.buffers.erase("C");
    rig.merge.remove("C");
    EXPECT_EQ(rig.journal.count("destroyed"), 1u);
    ASSERT_TRUE(rig.journal.waitForCount("forward", 2));
    a->push(10);
    b->push(20);
    ASSERT_TRUE(rig.journal.waitForCount("forward", 4));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), (Stamps{0, 10}));
    EXPECT_EQ(rig.journal.timestamps("B", "forward"), (Stamps{0, 20}));
    EXPECT_TRUE(rig.journal.timestamps("C", "forward").empty());
}

TEST(ThreadMergeThreadsTest, ResetEmptiesEveryBufferWhileRunning)
{
    Rig rig;
    QueueBuffer* a = rig.add("A", {0});
    QueueBuffer* b = rig.add("B");
    rig.start();
    ASSERT_TRUE(rig.journal.waitForLooks("B", 1));
    rig.merge.reset();
    EXPECT_EQ(rig.journal.count("clear"), 2u);
    b->push(0);
    a->push(100);
    ASSERT_TRUE(rig.journal.waitForCount("forward", 2));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), Stamps{100});
    EXPECT_EQ(rig.journal.timestamps("B", "forward"), Stamps{0});
}

TEST(ThreadMergeThreadsTest, LifecycleEnablesBeforeTheWorkerAndDisablesAfterIt)
{
    Rig rig;
    QueueBuffer* a = rig.add("A", {0});
    QueueBuffer* b = rig.add("B", {0});
    rig.start();
    ASSERT_TRUE(rig.journal.waitForCount("forward", 2));
    rig.stop();  // also checks that the worker never called a disabled buffer
    rig.node.deinit();

    const auto events = rig.journal.events();
    ASSERT_EQ(events.size(), 8u);
    std::vector<std::string> kinds;
    for (const auto& e : events)
        kinds.push_back(e.what);
    const std::vector<std::string> expected = {"enabled",  "enabled",  "forward", "forward",
                                               "disabled", "disabled", "clear",   "clear"};
    EXPECT_EQ(kinds, expected);

    // A second run uses the same buffers with a new worker.
    a->push(50);
    b->push(60);
    ASSERT_TRUE(rig.node.init());
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.journal.waitForCount("forward", 4));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), (Stamps{0, 50}));
}

TEST(ThreadMergeThreadsTest, RunsAndStopsWithoutBuffers)
{
    Rig rig;
    rig.start();
    rig.stop();
    // Buffers added afterwards take part in the next run.
    rig.add("A", {7});
    ASSERT_TRUE(rig.node.start());
    ASSERT_TRUE(rig.journal.waitForCount("forward", 1));
    rig.stop();
    EXPECT_EQ(rig.journal.timestamps("A", "forward"), Stamps{7});
    EXPECT_THROW(rig.merge.add("none", nullptr), std::invalid_argument);
}

TEST(ThreadMergeThreadsTest, ABufferThatThrowsLosesItsFrontFrameAndTheWorkerGoesOn)
{
    struct Case {
        const char* call;
        bool standard;  // a std::exception, or an int
        // What A and B forward and drop: A's frame 0 fails; once it is gone A's 5000 meets B's.
        Stamps aForward, bForward;
    };
    const Case cases[] = {
        {"frontTimestamp", true, {5000}, {5000}},
        {"forward", true, {5000}, {0, 5000}},  // B's part of the failed set still goes
        {"size", false, {5000}, {5000}},
        {"frontTimestamp", false, {5000}, {5000}},
        {"forward", false, {5000}, {0, 5000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.standard ? "" : ", not a std::exception"));
        Rig rig;
        QueueBuffer* a = rig.add("A", {0, 5000});
        a->failAt(c.call, 0, c.standard);
        if (std::string(c.call) == "forward")
            rig.add("B", {0, 5000});
        else
            rig.add("B", {5000});
        rig.start();
        ASSERT_TRUE(rig.journal.waitForCount("forward", c.aForward.size() + c.bForward.size()));
        rig.stop();
        EXPECT_EQ(rig.journal.timestamps("A", "drop"), Stamps{0});
        EXPECT_EQ(rig.journal.timestamps("A", "forward"), c.aForward);
        EXPECT_EQ(rig.journal.timestamps("B", "forward"), c.bForward);
        const std::string what = c.standard ? "A failed in " + std::string(c.call) : "unknown exception";
        EXPECT_EQ(rig.lines(), std::vector<std::string>{"ThreadMerge: exception on input A: " + what});
    }
}

}  // namespace
