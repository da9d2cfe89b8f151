// The message-map generator, fed through inputs that a host adds.
#include "transport/message_map_generator.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/message.h"
#include "framework/node.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

namespace {

using zb::MessageMap;
using zb::transport::MessageMapGenerator;

using Rig = zb::testing::BodyRig<MessageMapGenerator>;

std::int64_t timestampOf(const MessageMap& map, const std::string& name)
{
    auto it = map.find(name);
    if (it == map.end() || !it->second)
        return -1;
    return it->second->timestamp();
}

TEST(MessageMapGeneratorTest, SendsOneMapOnceEveryInputHoldsAMessage)
{
    Rig rig;
    auto& maps = rig.sink<MessageMap>("out");
    rig.body().addInput<float>("left");
    rig.body().addInput<zb::int32>("right");
    EXPECT_EQ(rig.node.input("right")->typeName(), "int32");

    rig.send<float>("left", 10);
    EXPECT_TRUE(maps.empty());
    rig.node.input("right")->receive(zb::Message<zb::int32>::create(20, 1));
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]->typeName(), "zb::MessageMap");
    EXPECT_EQ(maps[0]->timestamp(), 10);
    EXPECT_EQ(maps[0]->m_data.size(), 2u);
    EXPECT_EQ(timestampOf(maps[0]->m_data, "left"), 10);
    EXPECT_EQ(timestampOf(maps[0]->m_data, "right"), 20);

    // The entries were emptied: the next map waits for both inputs again, and a second message
    // on an input that is still filled replaces the first.
    rig.send<float>("left", 30);
    rig.send<float>("left", 31);
    EXPECT_EQ(maps.size(), 1u);
    rig.node.input("right")->receive(zb::Message<zb::int32>::create(40, 1));
    ASSERT_EQ(maps.size(), 2u);
    EXPECT_EQ(timestampOf(maps[1]->m_data, "left"), 31);
    EXPECT_EQ(timestampOf(maps[1]->m_data, "right"), 40);
}

TEST(MessageMapGeneratorTest, StampsWithTheMessageUnderTheSmallestName)
{
    struct Case {
        std::vector<std::string> arrival;  // the order in which the inputs receive
    };
    for (const Case& c : {Case{{"a", "b"}}, Case{{"b", "a"}}}) {
        SCOPED_TRACE(c.arrival[0] + " first");
        Rig rig;
        auto& maps = rig.sink<MessageMap>("out");
        rig.body().addInput<float>("b");
        rig.body().addInput<float>("a");
        for (const auto& name : c.arrival)
            rig.send<float>(name, name == "a" ? 100 : 200);
        ASSERT_EQ(maps.size(), 1u);
        EXPECT_EQ(maps[0]->timestamp(), 100);
    }
}

TEST(MessageMapGeneratorTest, RemovingTheMissingInputSendsTheRestAtOnce)
{
    Rig rig;
    auto& maps = rig.sink<MessageMap>("out");
    for (const char* name : {"a", "b", "c"})
        rig.body().addInput<float>(name);
    rig.send<float>("a", 1);
    rig.send<float>("c", 3);
    rig.body().remove("unknown");
    EXPECT_TRUE(maps.empty());
    EXPECT_EQ(rig.node.inputs().size(), 3u);

    rig.body().remove("b");
    EXPECT_EQ(rig.node.input("b"), nullptr);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(maps[0]->m_data.size(), 2u);
    EXPECT_EQ(timestampOf(maps[0]->m_data, "a"), 1);
    EXPECT_EQ(timestampOf(maps[0]->m_data, "c"), 3);
}

TEST(MessageMapGeneratorTest, WithoutEntriesNothingIsSent)
{
    Rig rig;
    auto& maps = rig.sink<MessageMap>("out");
    rig.body().remove("a");
    rig.body().addInput<float>("a");
    rig.body().remove("a");  // the last entry goes: an empty map is not a complete set
    EXPECT_TRUE(maps.empty());
}

TEST(MessageMapGeneratorTest, AFailedSendKeepsTheEntries)
{
    Rig rig;
    bool failNext = false;
    auto& maps = rig.sink<MessageMap>("out", [&](const std::shared_ptr<zb::Message<MessageMap>>&) {
        if (failNext) {
            failNext = false;
            throw 42;  // not a std::exception: it reaches the generator's send
        }
    });
    rig.body().addInput<float>("left");
    rig.body().addInput<float>("right");
    rig.send<float>("left", 1);
    failNext = true;
    EXPECT_THROW(rig.send<float>("right", 2), int);
    EXPECT_TRUE(maps.empty());
    // Both messages are still held: a new one on either input completes the set again.
    rig.send<float>("right", 3);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_EQ(timestampOf(maps[0]->m_data, "left"), 1);
    EXPECT_EQ(timestampOf(maps[0]->m_data, "right"), 3);
}

TEST(MessageMapGeneratorTest, ASentMapKeepsItsMessagesAlive)
{
    Rig rig;
    auto& maps = rig.sink<MessageMap>("out");
    rig.body().addInput<float>("left");
    rig.body().addInput<float>("right");
    std::weak_ptr<zb::Message<float>> watched;
    {
        auto message = zb::Message<float>::create(5, 2.5f);
        watched = message;
        rig.node.input("left")->receive(message);
    }
    rig.send<float>("right", 6);
    ASSERT_EQ(maps.size(), 1u);
    EXPECT_FALSE(watched.expired());
    maps.clear();
    EXPECT_TRUE(watched.expired());  // the generator itself no longer holds it
}

// A receiver of "out" runs while the generator is locked: calling back into it is refused (the
// sink's input reports it), and the generator's output cannot be replaced under it.
TEST(MessageMapGeneratorTest, CallsFromAReceiverAreRefusedAndOutStaysTheGenerators)
{
    zb::testing::StreamCapture capture;
    Rig rig;
    MessageMapGenerator* generator = &rig.body();
    auto& maps = rig.sink<MessageMap>(
        "out", [generator](const std::shared_ptr<zb::Message<MessageMap>>&) { generator->remove("left"); });
    rig.body().addInput<float>("left");
    rig.body().addInput<float>("right");
    rig.send<float>("left", 1);
    rig.send<float>("right", 2);
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"Input out: Exception occured in callback function: "
                                                           "MessageMapGenerator: cannot remove left from inside its "
                                                           "own delivery"});
    EXPECT_TRUE(maps.empty());
    EXPECT_NE(rig.node.input("left"), nullptr);
    EXPECT_THROW(rig.node.addOutput("out", std::make_unique<zb::Output<MessageMap>>()), std::invalid_argument);
}

}  // namespace
