// Two threads feed the generator's inputs at once: every map is whole and ThreadSanitizer sees
// no race.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/node.h"
#include "transport/message_map_generator.h"

namespace {

TEST(MessageMapGeneratorThreadsTest, InputsFedFromTwoThreadsGiveWholeMaps)
{
    zb::Node<zb::transport::MessageMapGenerator> node;
    node.body().addInput<float>("left");
    node.body().addInput<float>("right");
    zb::NodeBase sinkNode;
    std::mutex mutex;
    std::vector<std::shared_ptr<zb::Message<zb::MessageMap>>> maps;
    // Runs on whichever feeding thread completes a set, so the vector needs a mutex of its own.
    zb::createInput<zb::MessageMap>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<zb::MessageMap>>& m) {
        std::lock_guard<std::mutex> lock(mutex);
        maps.push_back(m);
    });
    zb::connect(node, "out", sinkNode, "in");

    constexpr int kMessages = 2000;
    auto feed = [&](const char* input, std::int64_t base) {
        // The left input gets timestamps 0 to 1999 and the right one 1000000 to 1001999, so a
        // timestamp alone tells which input a message came from.
        for (int i = 0; i < kMessages; ++i)
            node.input(input)->receive(zb::Message<float>::create(base + i, 0.0f));
    };
    std::thread left(feed, "left", 0);
    std::thread right(feed, "right", 1000000);
    left.join();
    right.join();

    std::lock_guard<std::mutex> lock(mutex);
    // Both inputs have received messages by now, so at least one set was completed.
    ASSERT_FALSE(maps.empty());
    // Each map uses up one message per input, which gives at most 2000; there are fewer when a
    // message is replaced before its partner arrives.
    EXPECT_LE(maps.size(), static_cast<std::size_t>(kMessages));
    for (const auto& map : maps) {
        ASSERT_EQ(map->m_data.size(), 2u);
        ASSERT_TRUE(map->m_data.at("left") && map->m_data.at("right"));
        EXPECT_LT(map->m_data.at("left")->timestamp(), 1000000);
        EXPECT_GE(map->m_data.at("right")->timestamp(), 1000000);
        // The map takes the timestamp of the message under its smallest name, and left sorts
        // before right.
        EXPECT_EQ(map->timestamp(), map->m_data.at("left")->timestamp());
    }
}

}  // namespace
