// The input's gate seen from other threads. Every wait has a generous deadline, so a fault
// shows as a failure, not as a hung test.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/input.h"
#include "framework/node.h"
#include "framework/output.h"
#include "testing/stream_capture.h"

namespace {

using Int = std::int32_t;
using IntMessage = zb::Message<Int>;
using namespace std::chrono_literals;
constexpr auto kDeadline = 10s;

// Polls on the calling thread. The predicate is tested before the clock is read, so a condition
// that already holds gives true at once. It runs repeatedly while other threads work, so what it
// reads must be atomic or locked.
template <typename Predicate>
bool eventually(Predicate predicate)
{
    const auto end = std::chrono::steady_clock::now() + kDeadline;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Node body that counts deliveries. The callback captures this, so the object must stay where it
// was built. calls and callerThread are atomic since callbacks write them on a sending thread
// while the test thread may read them. input is initialised before both, so nothing may be
// delivered until the constructor has ended.
struct Counter {
    explicit Counter(zb::NodeBase& node)
        : input(zb::createInput<Int>(node, "in", [this](const std::shared_ptr<IntMessage>&) {
              calls++;
              callerThread = std::this_thread::get_id();
          }))
    {
    }
    zb::Input<Int>* input;
    std::atomic<int> calls{0};
    std::atomic<std::thread::id> callerThread{};
};

TEST(InputThreadsTest, PausedInputHoldsSenderUntilUnpausedOrDisabled)
{
    // Runs both ways out of the pause: unpausing delivers the held message, one call; disabling
    // lets the sender go without a call.
    for (bool unpause : {true, false}) {
        SCOPED_TRACE(unpause ? "unpaused" : "disabled");
        zb::Node<Counter> node;
        Counter& counter = node.body();
        counter.input->setPaused(true);
        std::atomic<bool> returned{false};
        // Not atomic: the sender writes it and this thread reads it only after join, which orders
        // the two.
        std::thread::id senderId;
        std::thread sender([&] {
            senderId = std::this_thread::get_id();
            counter.input->receive(IntMessage::create(0, 1));
            returned = true;
        });
        // The sender cannot get past the pause: nothing runs until this thread opens the gate.
        std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(returned);
        EXPECT_EQ(counter.calls, 0);
        counter.input->setEnabled(true);  // enabling a paused input releases nobody
        std::this_thread::sleep_for(5ms);
        EXPECT_FALSE(returned);
        if (unpause) {
            counter.input->setPaused(false);
        } else {
            counter.input->setEnabled(false);
        }
        // Waits on the flag first, because join has no time limit.
        ASSERT_TRUE(eventually([&] { return returned.load(); }));
        sender.join();
        EXPECT_EQ(counter.calls, unpause ? 1 : 0);
        if (unpause) {
            EXPECT_EQ(counter.callerThread.load(), senderId) << "callbacks run on the sending thread";
        }
    }
}

TEST(InputThreadsTest, DestroyingAPausedNodeReleasesItsSendersSafely)
{
    auto node = std::make_unique<zb::Node<Counter>>();
    zb::Output<Int> output;
    output.connect(*node->body().input);
    node->body().input->setPaused(true);
    std::atomic<int> done{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 4; ++i) {
        senders.emplace_back([&output, &done, i] {
            output.send(IntMessage::create(0, i));
            done++;
        });
    }
    std::this_thread::sleep_for(20ms);
    // done counts sends that came back, so 0 means that none got past the paused input.
    EXPECT_EQ(done, 0);
    node.reset();  // wakes the held senders, waits for them to leave, then frees the input
    for (auto& t : senders)
        t.join();
    EXPECT_EQ(done, 4);
    // The destroyed input has left the output's connections, so this send has nobody to reach and
    // returns.
    output.send(IntMessage::create(0, 9));
}

TEST(InputThreadsTest, ConnectSendAndDestroyFromManyThreads)
{
    zb::Output<Int> output;
    std::atomic<bool> stop{false};
    std::atomic<long> delivered{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < 3; ++i) {
        senders.emplace_back([&] {
            while (!stop)
                output.send(IntMessage::create(0, 1));
        });
    }
    // The remainders mix four teardowns: round 0 disconnects and removes the input, round 1 leaves
    // both to the node's destructor, round 2 only removes, round 3 only disconnects.
    for (int round = 0; round < 200; ++round) {
        zb::NodeBase node;
        zb::Input<Int>* input =
            zb::createInput<Int>(node, "in", [&](const std::shared_ptr<IntMessage>&) { delivered++; });
        output.connect(*input);
        // Taken after connect. Inputs of earlier rounds are gone by now, so growth past this value
        // comes from this round's input.
        const long before = delivered;
        ASSERT_TRUE(eventually([&] { return delivered > before; }));
        if (round % 3 == 0)
            output.disconnect(*input);
        if (round % 2 == 0)
            node.removeInput(input);
    }
    stop = true;
    for (auto& t : senders)
        t.join();
    // Holds although rounds such as 1 never disconnect: destroying the input drops its connection.
    EXPECT_EQ(output.connectionCount(), 0u);
    EXPECT_GT(delivered, 0);
}

// Callbacks failing on several threads at once: each report reaches the stream as one whole line.
TEST(InputThreadsTest, ReportsOfCallbacksFailingAtOnceStayWholeLines)
{
    constexpr int kThreads = 8;
    constexpr int kFailures = 1000;
    zb::NodeBase node;
    zb::Input<Int>* input = zb::createInput<Int>(node, "src", [](const std::shared_ptr<IntMessage>& m) {
        throw std::runtime_error("sender " + std::to_string(m->m_data) + " failed");
    });
    std::vector<std::string> lines;
    {
        zb::testing::StreamCapture capture;
        std::vector<std::thread> senders;
        for (int k = 0; k < kThreads; ++k) {
            senders.emplace_back([input, k] {
                for (int i = 0; i < kFailures; ++i)
                    input->receive(IntMessage::create(i, k));
            });
        }
        for (auto& t : senders)
            t.join();
        lines = capture.outLines();
    }
    std::map<std::string, int> expected;
    for (int k = 0; k < kThreads; ++k)
        expected["Input src: Exception occured in callback function: sender " + std::to_string(k) + " failed"] =
            kFailures;
    std::map<std::string, int> seen;
    int torn = 0;
    std::string firstTorn;
    for (const std::string& line : lines) {
        // torn is raised only for a line that is not expected, and its old value 0 marks the first
        // one.
        if (expected.count(line) == 0 && torn++ == 0)
            firstTorn = line;
        ++seen[line];
    }
    ASSERT_EQ(torn, 0) << "of " << lines.size() << " lines; the first: \"" << firstTorn << "\"";
    // Comparing counts also catches whole lines that got lost or doubled: each sender must show
    // exactly 1000.
    EXPECT_EQ(seen, expected);
}

}  // namespace
