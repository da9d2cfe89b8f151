// A node's ports added, removed and looked up from several threads at once: the node's tables
// stay whole, and ThreadSanitizer sees no race.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/input.h"
#include "framework/output.h"
#include "platform/core/node_base.h"

namespace {

using Int = std::int32_t;

TEST(NodeThreadsTest, PortsAddedRemovedAndLookedUpFromManyThreadsStayWhole)
{
    constexpr int kThreads = 3;
    constexpr int kPorts = 40;
    zb::NodeBase node;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        // Looks up names that the writers are adding and removing, and uses what it found under
        // the names that, once added, stay.
        while (!done) {
            for (int i = 0; i < kPorts; ++i) {
                const std::string name = "0-" + std::to_string(i);
                zb::InputBase* in = node.input(name);
                if (in != nullptr && i % 4 != 0) {
                    EXPECT_EQ(in->typeName(), "int32");
                }
                node.output(name);
            }
        }
    });
    std::vector<std::thread> writers;
    for (int k = 0; k < kThreads; ++k) {
        writers.emplace_back([&node, k] {
            for (int i = 0; i < kPorts; ++i) {
                const std::string name = std::to_string(k) + "-" + std::to_string(i);
                zb::createInput<Int>(node, name, [](const std::shared_ptr<zb::Message<Int>>&) {});
                node.addOutput(name, std::make_unique<zb::Output<Int>>());
                zb::connect(node, name, node, name);
                if (i % 4 == 0) {
                    node.removeInput(node.input(name));
                    node.removeOutput(node.output(name));
                }
            }
        });
    }
    for (auto& t : writers)
        t.join();
    done = true;
    reader.join();

    std::set<std::string> expected;
    for (int k = 0; k < kThreads; ++k) {
        for (int i = 0; i < kPorts; ++i) {
            if (i % 4 != 0)
                expected.insert(std::to_string(k) + "-" + std::to_string(i));
        }
    }
    std::set<std::string> inputs, outputs;
    for (const auto& [name, port] : node.inputs())
        inputs.insert(name);
    for (const auto& [name, port] : node.outputs())
        outputs.insert(name);
    EXPECT_EQ(inputs, expected);
    EXPECT_EQ(outputs, expected);
}

}  // namespace
