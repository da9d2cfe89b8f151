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

namespace {

using zb::MessageMap;
using zb::transport::MessageMapGenerator;

// A generator node with its output connected to a sink that keeps every map it receives.
struct Rig {
    Rig()
    {
        sink = zb::createInput<MessageMap>(sinkNode, "in", [this](const std::shared_ptr<zb::Message<MessageMap>>& m) {
            if (failNext) {
                failNext = false;
                throw 42;  // not a std::exception: it reaches the generator's send
            }
            maps.push_back(m);
        });
        zb::connect(node, "out", sinkNode, "in");
    }

    void deliver(const std::string& input, std::int64_t timestamp, float value = 0.0f)
    {
        node.input(input)->receive(zb::Message<float>::create(timestamp, value));
    }

    zb::Node<MessageMapGenerator> node;
    MessageMapGenerator& generator = node.body();
    zb::NodeBase sinkNode;
    zb::Input<MessageMap>* sink;
    std::vector<std::shared_ptr<zb::Message<MessageMap>>> maps;
    bool failNext = false;
};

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
    rig.generator.addInput<float>("left");
    rig.generator.addInput<zb::int32>("right");
    EXPECT_EQ(rig.node.input("right")->typeName(), "int32");

    rig.deliver("left", 10);
    EXPECT_TRUE(rig.maps.empty());
    rig.node.input("right")->receive(zb::Message<zb::int32>::create(20, 1));
    ASSERT_EQ(rig.maps.size(), 1u);
    EXPECT_EQ(rig.maps[0]->typeName(), "zb::MessageMap");
    EXPECT_EQ(rig.maps[0]->timestamp(), 10);
    EXPECT_EQ(rig.maps[0]->m_data.size(), 2u);
    EXPECT_EQ(timestampOf(rig.maps[0]->m_data, "left"), 10);
    EXPECT_EQ(timestampOf(rig.maps[0]->m_data, "right"), 20);

    // The entries were emptied: the next map waits for both inputs again, and a second message
    // on an input that is still filled replaces the first.
    rig.deliver("left", 30);
    rig.deliver("left", 31);
    EXPECT_EQ(rig.maps.size(), 1u);
    rig.node.input("right")->receive(zb::Message<zb::int32>::create(40, 1));
    ASSERT_EQ(rig.maps.size(), 2u);
    EXPECT_EQ(timestampOf(rig.maps[1]->m_data, "left"), 31);
    EXPECT_EQ(timestampOf(rig.maps[1]->m_data, "right"), 40);
}

TEST(MessageMapGeneratorTest, StampsWithTheMessageUnderTheSmallestName)
{
    struct Case {
        std::vector<std::string> arrival;  // the order in which the inputs receive
    };
    for (const Case& c : {Case{{"a", "b"}}, Case{{"b", "a"}}}) {
        SCOPED_TRACE(c.arrival[0] + " first");
        Rig rig;
        rig.generator.addInput<float>("b");
        rig.generator.addInput<float>("a");
        for (const auto& name : c.arrival)
            rig.deliver(name, name == "a" ? 100 : 200);
        ASSERT_EQ(rig.maps.size(), 1u);
        EXPECT_EQ(rig.maps[0]->timestamp(), 100);
    }
}

TEST(MessageMapGeneratorTest, RemovingTheMissingInputSendsTheRestAtOnce)
{
    Rig rig;
    for (const char* name : {"a", "b", "c"})
        rig.generator.addInput<float>(name);
    rig.deliver("a", 1);
    rig.deliver("c", 3);
    rig.generator.remove("unknown");
    EXPECT_TRUE(rig.maps.empty());
    EXPECT_EQ(rig.node.inputs().size(), 3u);

    rig.generator.remove("b");
    EXPECT_EQ(rig.node.input("b"), nullptr);
    ASSERT_EQ(rig.maps.size(), 1u);
    EXPECT_EQ(rig.maps[0]->m_data.size(), 2u);
    EXPECT_EQ(timestampOf(rig.maps[0]->m_data, "a"), 1);
    EXPECT_EQ(timestampOf(rig.maps[0]->m_data, "c"), 3);
}

TEST(MessageMapGeneratorTest, WithoutEntriesNothingIsSent)
{
    Rig rig;
    rig.generator.remove("a");
    rig.generator.addInput<float>("a");
    rig.generator.remove("a");  // the last entry goes: an empty map is not a complete set
    EXPECT_TRUE(rig.maps.empty());
}

TEST(MessageMapGeneratorTest, AFailedSendKeepsTheEntries)
{
    Rig rig;
    rig.generator.addInput<float>("left");
    rig.generator.addInput<float>("right");
    rig.deliver("left", 1);
    rig.failNext = true;
    EXPECT_THROW(rig.deliver("right", 2), int);
    EXPECT_TRUE(rig.maps.empty());
    // Both messages are still held: a new one on either input completes the set again.
    rig.deliver("right", 3);
    ASSERT_EQ(rig.maps.size(), 1u);
    EXPECT_EQ(timestampOf(rig.maps[0]->m_data, "left"), 1);
    EXPECT_EQ(timestampOf(rig.maps[0]->m_data, "right"), 3);
}

TEST(MessageMapGeneratorTest, ASentMapKeepsItsMessagesAlive)
{
    Rig rig;
    rig.generator.addInput<float>("left");
    rig.generator.addInput<float>("right");
    std::weak_ptr<zb::Message<float>> watched;
    {
        auto message = zb::Message<float>::create(5, 2.5f);
        watched = message;
        rig.node.input("left")->receive(message);
    }
    rig.deliver("right", 6);
    ASSERT_EQ(rig.maps.size(), 1u);
    EXPECT_FALSE(watched.expired());
    rig.maps.clear();
    EXPECT_TRUE(watched.expired());  // the generator itself no longer holds it
}

}  // namespace
