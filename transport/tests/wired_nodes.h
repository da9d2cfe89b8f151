#pragma once
// Nodes a test wires to a transport node by port names, as a host does: a source whose outputs
// feed it and a sink that records, from whatever thread, what it passes on.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "framework/element_types.h"
#include "framework/input.h"
#include "framework/message.h"
#include "framework/node.h"
#include "framework/output.h"
#include "platform/core/node_base.h"

namespace zb::testing {

class Source {
public:
    template <typename T>
    void addOutput(const std::string& name)
    {
        node.addOutput(name, std::make_unique<Output<T>>());
    }
    template <typename T>
    void send(const std::string& name, std::int64_t timestamp, const T& value = T())
    {
        node.output(name)->send(Message<T>::create(timestamp, value));
    }

    NodeBase node;
};

class Sink {
public:
    struct Event {
        std::string input;
        std::int64_t timestamp;
    };

    template <typename T>
    void addInput(const std::string& name)
    {
        createInput<T>(node, name, [this, name](const std::shared_ptr<Message<T>>& m) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_events.push_back({name, m->timestamp()});
            }
            m_changed.notify_all();
        });
    }

    std::vector<Event> events() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_events;
    }
    std::size_t count(const std::string& input) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return countIn(m_events, input);
    }
    // The timestamps received on one input, in order.
    std::vector<std::int64_t> timestamps(const std::string& input) const
    {
        std::vector<std::int64_t> result;
        for (const auto& e : events()) {
            if (e.input == input)
                result.push_back(e.timestamp);
        }
        return result;
    }
    // Generous: a test waits on a condition, never on a sleep.
    bool waitUntil(const std::function<bool(const std::vector<Event>&)>& done) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return done(m_events); });
    }
    bool waitForCount(std::size_t n) const
    {
        return waitUntil([n](const std::vector<Event>& events) { return events.size() >= n; });
    }
    bool waitForCount(const std::string& input, std::size_t n) const
    {
        return waitUntil([&](const std::vector<Event>& events) { return countIn(events, input) >= n; });
    }

    NodeBase node;

private:
    static std::size_t countIn(const std::vector<Event>& events, const std::string& input)
    {
        std::size_t n = 0;
        for (const auto& e : events)
            n += e.input == input ? 1 : 0;
        return n;
    }

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Event> m_events;
};

// The two streams most tests use, "left" of float and "right" of int32: gives the source outputs
// and the sink inputs of those names and wires source, node (which must have both as inputs and
// as outputs) and sink by them.
inline void wireLeftAndRight(Source& source, NodeBase& node, Sink& sink)
{
    source.addOutput<float>("left");
    source.addOutput<int32>("right");
    sink.addInput<float>("left");
    sink.addInput<int32>("right");
    for (const char* name : {"left", "right"}) {
        connect(source.node, name, node, name);
        connect(node, name, sink.node, name);
    }
}

// A transport body (a thread merge or a stage buffer) with its own inputs "left" (float) and
// "right" (int32), fed by a source, and its outputs of those names feeding a sink. The node goes
// first, so a worker that it stops on its way out still finds the sink.
template <typename Body>
struct LeftAndRight {
    template <typename... Depth>
    explicit LeftAndRight(Depth... depth)
    {
        body.template addInput<float>("left", depth...);
        body.template addInput<int32>("right", depth...);
        wireLeftAndRight(source, node, sink);
    }

    Source source;
    Sink sink;
    Node<Body> node;
    Body& body = node.body();
};

// Until `done` holds, polling; generous, as every wait of a test.
template <typename Predicate>
bool eventually(Predicate done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// The names of a node's inputs, and of its outputs, on the thread that owns it.
inline std::set<std::string> inputNames(NodeBase& node)
{
    std::set<std::string> names;
    for (const auto& [name, port] : node.inputs())
        names.insert(name);
    return names;
}
inline std::set<std::string> outputNames(NodeBase& node)
{
    std::set<std::string> names;
    for (const auto& [name, port] : node.outputs())
        names.insert(name);
    return names;
}

// Host threads that change a transport body's parts at once, as its header allows, while a
// thread feeds "left" and "right" in step, `step` apart: three threads each add 40 inputs of
// their own with addInput and remove every fourth again, and each puts a new input under one
// name they share every time, while a fourth looks up the ports under those names. Checks that
// the node then has the ports of the names that stay, and of "left" and "right"; gives the names
// that stay.
template <typename Body>
std::set<std::string> addAndRemoveWhileFed(LeftAndRight<Body>& rig, std::int64_t step)
{
    constexpr int kThreads = 3;
    constexpr int kInputs = 40;
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        for (std::int64_t i = 0; !done; ++i) {
            rig.source.template send<float>("left", i * step);
            rig.source.template send<int32>("right", i * step);
        }
    });
    std::thread reader([&] {
        while (!done) {
            for (int i = 0; i < kInputs; ++i) {
                rig.node.input("0-" + std::to_string(i));
                rig.node.output("1-" + std::to_string(i));
                rig.node.input("shared");
            }
        }
    });
    std::vector<std::thread> writers;
    for (int k = 0; k < kThreads; ++k) {
        writers.emplace_back([&rig, k] {
            for (int i = 0; i < kInputs; ++i) {
                const std::string name = std::to_string(k) + "-" + std::to_string(i);
                rig.body.template addInput<int32>(name);
                if (i % 4 == 0)
                    rig.body.remove(name);
                rig.body.template addInput<int32>("shared");
            }
        });
    }
    for (auto& t : writers)
        t.join();
    done = true;
    reader.join();
    feeder.join();

    std::set<std::string> kept = {"shared"};
    for (int k = 0; k < kThreads; ++k) {
        for (int i = 0; i < kInputs; ++i) {
            if (i % 4 != 0)
                kept.insert(std::to_string(k) + "-" + std::to_string(i));
        }
    }
    std::set<std::string> names = kept;
    names.insert({"left", "right"});
    EXPECT_EQ(inputNames(rig.node), names);
    EXPECT_EQ(outputNames(rig.node), names);
    return kept;
}

}  // namespace zb::testing
