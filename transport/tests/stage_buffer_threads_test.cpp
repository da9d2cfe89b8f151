// The stage buffer's own inputs fed from two threads at once: every release is whole and
// ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/element_types.h"
#include "framework/node.h"
#include "transport/stage_buffer.h"
#include "transport/tests/wired_nodes.h"

namespace {

TEST(StageBufferThreadsTest, InputsFedFromTwoThreadsReleaseWholeSets)
{
    zb::testing::LeftAndRight<zb::transport::StageBuffer> rig;
    zb::testing::Source& source = rig.source;  // named, not bound: lambdas capture it
    zb::testing::Sink& sink = rig.sink;

    constexpr int kMessages = 2000;
    std::thread left([&] {
        for (int i = 0; i < kMessages; ++i)
            source.send<float>("left", i);
    });
    std::thread right([&] {
        for (int i = 0; i < kMessages; ++i)
            source.send<zb::int32>("right", i);
    });
    left.join();
    right.join();

    // A release forwards both stages under the body's lock, so its two messages are neighbours;
    // each stream's messages go out at most once and in the order they were sent.
    const auto events = sink.events();
    ASSERT_FALSE(events.empty());
    ASSERT_EQ(events.size() % 2, 0u);
    std::int64_t last[2] = {-1, -1};
    for (std::size_t i = 0; i < events.size(); i += 2) {
        ASSERT_NE(events[i].input, events[i + 1].input) << "release " << i / 2;
        for (const auto& e : {events[i], events[i + 1]}) {
            std::int64_t& previous = last[e.input == "left" ? 0 : 1];
            ASSERT_GT(e.timestamp, previous) << e.input << " in release " << i / 2;
            previous = e.timestamp;
        }
    }
}

TEST(StageBufferThreadsTest, HostThreadsAddAndRemoveInputsWhileMessagesFlow)
{
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        zb::testing::LeftAndRight<zb::transport::StageBuffer> rig;
        const std::set<std::string> kept = zb::testing::addAndRemoveWhileFed(rig, 1);

        // The inputs that hold nothing held every release back; without them the pair goes on.
        for (const auto& name : kept)
            rig.body.remove(name);
        const std::size_t before = rig.sink.count("right");
        rig.source.send<float>("left", -1);
        rig.source.send<zb::int32>("right", -1);
        EXPECT_EQ(rig.sink.count("right"), before + 1);
    }
}

}  // namespace
