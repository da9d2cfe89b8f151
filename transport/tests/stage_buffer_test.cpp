// The stage buffer over stages written as a host writes them.
#include "transport/stage_buffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/message.h"
#include "framework/node.h"
#include "framework/output.h"
#include "testing/stream_capture.h"
#include "transport/message_map_generator.h"
#include "transport/message_queue.h"
#include "transport/tests/wired_nodes.h"
#include "transport/thread_merge.h"

namespace {

using zb::transport::StageBase;
using zb::transport::StageBuffer;

// Records every call on it, in call order across all stages of a test.
class ScriptedStage : public StageBase {
public:
    ScriptedStage(std::string name, std::vector<std::string>& log, bool ready = true)
        : m_name(std::move(name)), m_log(log), m_ready(ready)
    {
    }
    ~ScriptedStage() override { m_log.push_back(m_name + " destroyed"); }

    bool ready() override
    {
        m_log.push_back(m_name + " ready");
        return m_ready;
    }
    void forward() override
    {
        m_log.push_back(m_name + " forward");
        if (m_throwOnForward)
            throw std::runtime_error("forward failed");
    }
    void clear() override { m_log.push_back(m_name + " clear"); }

    bool m_throwOnForward = false;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    bool m_ready;
};

std::size_t count(const std::vector<std::string>& log, const std::string& entry)
{
    return static_cast<std::size_t>(std::count(log.begin(), log.end(), entry));
}

TEST(StageBufferTest, ANotReadyStageEndsTheRoundBeforeAnyForward)
{
    // The traversal order of the stages is the table's; whichever position the not-ready stage
    // takes, it must be the last one asked.
    for (const std::string notReady : {"a", "b", "c"}) {
        SCOPED_TRACE("not ready: " + notReady);
        std::vector<std::string> log;
        zb::Node<StageBuffer> node;
        for (const std::string name : {"a", "b", "c"}) {
            node.body().add(name, std::make_unique<ScriptedStage>(name, log, name != notReady));
        }
        node.body().process();
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), notReady + " ready");
        for (const auto& entry : log)
            EXPECT_EQ(entry.find("forward"), std::string::npos) << entry;
        node.body().process();  // nothing changed, so again nothing is forwarded
        for (const auto& entry : log)
            EXPECT_EQ(entry.find("forward"), std::string::npos) << entry;
    }
}

TEST(StageBufferTest, AllReadyForwardsEveryStageOncePerCall)
{
    std::vector<std::string> log;
    zb::Node<StageBuffer> node;
    for (const std::string name : {"a", "b", "c"})
        node.body().add(name, std::make_unique<ScriptedStage>(name, log));
    node.body().process();
    ASSERT_EQ(log.size(), 6u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(log[i].find(" ready"), std::string::npos) << log[i];
    for (const std::string name : {"a", "b", "c"})
        EXPECT_EQ(count(log, name + " forward"), 1u) << name;

    node.body().process();
    for (const std::string name : {"a", "b", "c"})
        EXPECT_EQ(count(log, name + " forward"), 2u) << name;
}

TEST(StageBufferTest, NoStagesDoesNothing)
{
    zb::Node<StageBuffer> node;
    node.body().process();
    node.body().clearBuffers();
    node.body().remove("x");
    EXPECT_EQ(node.body().node(), static_cast<zb::NodeBase*>(&node));
}

TEST(StageBufferTest, RemovingTheStageThatHeldBackLetsTheOthersForward)
{
    std::vector<std::string> log;
    zb::Node<StageBuffer> node;
    node.body().add("a", std::make_unique<ScriptedStage>("a", log));
    node.body().add("b", std::make_unique<ScriptedStage>("b", log, false));
    node.body().remove("unknown");
    node.body().process();
    EXPECT_EQ(count(log, "a forward"), 0u);

    node.body().remove("b");
    EXPECT_EQ(count(log, "b destroyed"), 1u);
    node.body().process();
    EXPECT_EQ(count(log, "a forward"), 1u);
    EXPECT_EQ(count(log, "b ready"), 1u);  // asked in the first round only
}

TEST(StageBufferTest, DeinitClearsAndDestructionDestroysEveryStage)
{
    std::vector<std::string> log;
    {
        zb::Node<StageBuffer> node;
        for (const std::string name : {"a", "b"})
            node.body().add(name, std::make_unique<ScriptedStage>(name, log));
        ASSERT_TRUE(node.init());
        node.deinit();
        EXPECT_EQ(count(log, "a clear"), 1u);
        EXPECT_EQ(count(log, "b clear"), 1u);
        EXPECT_EQ(count(log, "a destroyed"), 0u);
    }
    EXPECT_EQ(count(log, "a destroyed"), 1u);
    EXPECT_EQ(count(log, "b destroyed"), 1u);
}

TEST(StageBufferTest, AStageFailureLeavesProcessAndEarlierForwardsStand)
{
    std::vector<std::string> log;
    zb::Node<StageBuffer> node;
    auto failing = std::make_unique<ScriptedStage>("bad", log);
    failing->m_throwOnForward = true;
    node.body().add("bad", std::move(failing));
    node.body().add("good", std::make_unique<ScriptedStage>("good", log));
    EXPECT_THROW(node.body().process(), std::runtime_error);
    EXPECT_EQ(log.back(), "bad forward");  // the failure ended the round at once
    EXPECT_THROW(node.body().add("none", nullptr), std::invalid_argument);
}

// A stage as a host would write it: an input of the node that keeps the latest message, and an
// output of the node on which forward sends it. The stage owns its input's lifetime, so that a
// removed stage leaves no callback behind that points at it.
template <typename T>
class LatestMessageStage : public StageBase {
public:
    LatestMessageStage(StageBuffer& buffer, const std::string& name) : m_node(*buffer.node())
    {
        m_input = zb::createInput<T>(m_node, name, [this, &buffer](const std::shared_ptr<zb::Message<T>>& message) {
            m_held = message;
            buffer.process();
        });
        m_output = new zb::Output<T>();
        m_node.addOutput(name, std::unique_ptr<zb::OutputBase>(m_output));
    }
    ~LatestMessageStage() override { m_node.removeInput(m_input); }

    bool ready() override { return m_held != nullptr; }
    void forward() override
    {
        auto message = std::move(m_held);
        m_output->send(message);
    }
    void clear() override { m_held.reset(); }

private:
    zb::NodeBase& m_node;
    zb::Input<T>* m_input;
    zb::Output<T>* m_output;
    std::shared_ptr<zb::Message<T>> m_held;
};

TEST(StageBufferTest, HostStagesReleaseTheirMessagesTogether)
{
    zb::Node<StageBuffer> node;
    auto& buffer = node.body();
    buffer.add("left", std::make_unique<LatestMessageStage<float>>(buffer, "left"));
    buffer.add("right", std::make_unique<LatestMessageStage<zb::int32>>(buffer, "right"));

    zb::NodeBase sinkNode;
    std::vector<std::string> received;
    auto* leftSink = zb::createInput<float>(sinkNode, "left", [&](const std::shared_ptr<zb::Message<float>>& m) {
        received.push_back("left " + std::to_string(m->m_timestamp));
    });
    auto* rightSink =
        zb::createInput<zb::int32>(sinkNode, "right", [&](const std::shared_ptr<zb::Message<zb::int32>>& m) {
            received.push_back("right " + std::to_string(m->m_timestamp));
        });
    node.output("left")->connect(*leftSink);
    node.output("right")->connect(*rightSink);
    ASSERT_TRUE(node.init());
    ASSERT_TRUE(node.start());

    node.input("left")->receive(zb::Message<float>::create(1, 0.5f));
    node.input("left")->receive(zb::Message<float>::create(2, 0.5f));  // the latest is kept
    EXPECT_TRUE(received.empty());
    node.input("right")->receive(zb::Message<zb::int32>::create(3, 7));
    std::sort(received.begin(), received.end());
    EXPECT_EQ(received, (std::vector<std::string>{"left 2", "right 3"}));

    // After removing a stage its input is gone with it, and the other stage forwards alone.
    buffer.remove("right");
    EXPECT_EQ(node.input("right"), nullptr);
    received.clear();
    node.input("left")->receive(zb::Message<float>::create(4, 0.5f));
    EXPECT_EQ(received, (std::vector<std::string>{"left 4"}));
}

TEST(StageBufferTest, OwnInputsReleaseTheirLatestMessagesOnTheMessageThatCompletesTheSet)
{
    std::vector<std::string> log;  // outlives the node, whose stages write into it
    zb::testing::LeftAndRight<StageBuffer> rig;
    auto& [source, sink, node, buffer] = rig;

    source.send<float>("left", 1);
    source.send<float>("left", 2);  // the latest is kept
    EXPECT_TRUE(sink.events().empty());
    source.send<zb::int32>("right", 3);
    EXPECT_EQ(sink.timestamps("left"), (std::vector<std::int64_t>{2}));
    EXPECT_EQ(sink.timestamps("right"), (std::vector<std::int64_t>{3}));

    // A stage that forwarded holds nothing: the next set waits for both inputs again.
    source.send<zb::int32>("right", 4);
    EXPECT_EQ(sink.events().size(), 2u);
    source.send<float>("left", 5);
    EXPECT_EQ(sink.timestamps("left"), (std::vector<std::int64_t>{2, 5}));
    EXPECT_EQ(sink.timestamps("right"), (std::vector<std::int64_t>{3, 4}));

    // Deinit clears what a stage holds.
    source.send<float>("left", 6);
    ASSERT_TRUE(node.init());
    node.deinit();
    source.send<zb::int32>("right", 7);
    EXPECT_EQ(sink.events().size(), 4u);

    // Removing a name takes its ports with its stage; the other input then forwards on its own.
    buffer.remove("left");
    EXPECT_EQ(node.input("left"), nullptr);
    EXPECT_EQ(node.output("left"), nullptr);
    EXPECT_EQ(source.node.output("left")->connectionCount(), 0u);
    source.send<zb::int32>("right", 8);
    EXPECT_EQ(sink.timestamps("right"), (std::vector<std::int64_t>{3, 4, 8}));

    // A host stage put under a name of the kit's replaces its stage and its ports go with it.
    buffer.add("right", std::make_unique<ScriptedStage>("host", log));
    EXPECT_EQ(node.input("right"), nullptr);
    EXPECT_EQ(node.output("right"), nullptr);
}

// A port that the host adds under a name of the stage buffer's own is refused, so the stage
// never sends through a destroyed output; remove takes off the stage buffer's ports only.
TEST(StageBufferTest, HostPortsUnderTheStagesNamesAreRefusedAndLeftAlone)
{
    std::vector<std::string> log;  // outlives the node, whose stages write into it
    zb::testing::LeftAndRight<StageBuffer> rig;
    auto& [source, sink, node, buffer] = rig;
    zb::OutputBase* output = node.output("left");
    zb::InputBase* input = node.input("left");
    try {
        node.addOutput("left", std::make_unique<zb::Output<float>>());
        ADD_FAILURE() << "the host's output replaced the stage's";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "output left is held by the node's body and cannot be replaced");
    }
    EXPECT_THROW(zb::createInput<float>(node, "left", [](const std::shared_ptr<zb::Message<float>>&) {}),
                 std::invalid_argument);
    EXPECT_EQ(node.output("left"), output);
    EXPECT_EQ(node.input("left"), input);
    source.send<float>("left", 1);
    source.send<zb::int32>("right", 2);
    EXPECT_EQ(sink.timestamps("left"), (std::vector<std::int64_t>{1}));

    // Host ports under a name where the stage buffer holds nothing, or a stage of the host's, stay.
    buffer.remove("left");
    EXPECT_EQ(node.input("left"), nullptr);
    auto* hostInput = zb::createInput<float>(node, "left", [](const std::shared_ptr<zb::Message<float>>&) {});
    auto* hostOutput = new zb::Output<float>();
    node.addOutput("left", std::unique_ptr<zb::OutputBase>(hostOutput));
    buffer.remove("left");
    buffer.add("left", std::make_unique<ScriptedStage>("host", log));
    buffer.remove("left");
    EXPECT_EQ(node.input("left"), hostInput);
    EXPECT_EQ(node.output("left"), hostOutput);
}

// A receiver of a stage's output that calls back into the stage buffer would wait for the
// delivery it runs in: the call is refused and the receiver's input reports it.
TEST(StageBufferTest, CallsIntoTheStageBufferFromItsOwnDeliveryAreRefused)
{
    struct Case {
        const char* label;
        std::function<void(StageBuffer&)> call;
        const char* what;
    };
    const Case cases[] = {
        {"remove", [](StageBuffer& b) { b.remove("left"); },
         "StageBuffer: cannot remove left from inside its own delivery"},
        {"process", [](StageBuffer& b) { b.process(); }, "StageBuffer: cannot process from inside its own delivery"},
        {"addInput", [](StageBuffer& b) { b.addInput<float>("more"); },
         "StageBuffer: cannot add more from inside its own delivery"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        zb::Node<StageBuffer> node;
        auto& buffer = node.body();
        auto* left = buffer.addInput<float>("left");
        zb::NodeBase receiver;
        auto* in =
            zb::createInput<float>(receiver, "in", [&](const std::shared_ptr<zb::Message<float>>&) { c.call(buffer); });
        node.output("left")->connect(*in);
        zb::testing::StreamCapture capture;
        left->receive(zb::Message<float>::create(1, 0.5f));
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"Input in: Exception occured in callback function: " + std::string(c.what)});
        EXPECT_EQ(node.input("left"), left);
        EXPECT_EQ(node.input("more"), nullptr);
    }
}

// A body and its parts hold ports, frames and callbacks bound to themselves: none may be copied.
template <typename T>
constexpr bool kCopyable = std::is_copy_constructible_v<T> || std::is_copy_assignable_v<T>;
static_assert(!kCopyable<StageBuffer> && !kCopyable<zb::transport::LatestMessageStage>);
static_assert(!kCopyable<zb::transport::ThreadMerge> && !kCopyable<zb::transport::MessageQueue>);
static_assert(!kCopyable<zb::transport::MessageMapGenerator>);

}  // namespace
