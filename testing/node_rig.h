#pragma once
// A node under test, as a host holds it: made by type name from the registry or around a body,
// with a sink on each output the test asks for, fed through its inputs by name, and driven
// through its lifecycle by the node's own init, start, stop and deinit.
//
// A sink records what reaches it from whatever thread, and a test that waits for a delivery from
// another thread waits on the sink (waitForCount), never on a sleep. Sinks are the framework's
// own typed inputs, so they check the payload type and pause like any receiver.
//
// The node is destroyed first, then the sinks: a worker that the node stops on its way out still
// finds them.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/node.h"
#include "platform/core/node_base.h"
#include "platform/core/node_registry.h"
#include "platform/core/plugin.h"

namespace zb::testing {

// The messages that one sink has received, in order, with the thread that delivered each.
template <typename T>
class Received {
public:
    using Ptr = std::shared_ptr<Message<T>>;

    std::vector<Ptr> all() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    std::size_t size() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }
    bool empty() const { return size() == 0; }
    // Null past the end, so that a test's assertion on the count fails rather than the test.
    Ptr operator[](std::size_t i) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return i < m_messages.size() ? m_messages[i] : nullptr;
    }
    Ptr last() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.empty() ? nullptr : m_messages.back();
    }
    std::vector<std::int64_t> timestamps() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::int64_t> result;
        for (const auto& m : m_messages)
            result.push_back(m->timestamp());
        return result;
    }
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_threads;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
        m_threads.clear();
    }
    // Generous: a test waits on a condition, never on a sleep.
    bool waitForCount(std::size_t n) const
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_messages.size() >= n; });
    }

    void record(const Ptr& message)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_messages.push_back(message);
            m_threads.push_back(std::this_thread::get_id());
        }
        m_changed.notify_all();
    }

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<Ptr> m_messages;
    std::vector<std::thread::id> m_threads;
};

class NodeRig {
public:
    // A node of a registered type, from the process's registry.
    explicit NodeRig(const std::string& typeName) : NodeRig(NodeRegistry::defaultRegistry().createNode(typeName)) {}
    explicit NodeRig(std::unique_ptr<NodeBase> node) : m_node(std::move(node)), node(checked(m_node.get())) {}
    NodeRig(const NodeRig&) = delete;
    NodeRig& operator=(const NodeRig&) = delete;

    // The sink on the output of that name, made and connected on first use. `before` runs on each
    // message before it is recorded; what it throws leaves the sink's input as from any receiver.
    template <typename T>
    Received<T>& sink(const std::string& output, std::function<void(const std::shared_ptr<Message<T>>&)> before = {})
    {
        std::lock_guard<std::mutex> lock(m_sinksMutex);
        auto it = m_sinks.find(output);
        if (it != m_sinks.end()) {
            auto* sink = dynamic_cast<Sink<T>*>(it->second.get());
            if (sink == nullptr)
                throw std::invalid_argument("the sink on " + output + " takes another type");
            return sink->received;
        }
        auto sink = std::make_unique<Sink<T>>();
        Received<T>& received = sink->received;
        auto* input = createInput<T>(m_sinkNode, output, [&received, before](const std::shared_ptr<Message<T>>& m) {
            if (before)
                before(m);
            received.record(m);
        });
        try {
            connect(node, output, m_sinkNode, output);
        } catch (...) {
            m_sinkNode.removeInput(input);  // a missing output or another type: no sink is left behind
            throw;
        }
        m_sinks.emplace(output, std::move(sink));
        return received;
    }

    // Delivers one message to the input of that name on the calling thread.
    template <typename T>
    void send(const std::string& input, std::int64_t timestamp, const T& data = T())
    {
        send(input, Message<T>::create(timestamp, data));
    }
    void send(const std::string& input, const std::shared_ptr<MessageBase>& message)
    {
        InputBase* port = node.input(input);
        if (port == nullptr)
            throw std::invalid_argument("the node has no input " + input);
        port->receive(message);
    }

    // Init, then start, as a host runs a node.
    bool run() { return node.init() && node.start(); }

private:
    NodeBase& checked(NodeBase* made)
    {
        if (made == nullptr)
            throw std::invalid_argument("no node to test");
        return *made;
    }

    struct SinkBase {
        virtual ~SinkBase() = default;
    };
    template <typename T>
    struct Sink : SinkBase {
        Received<T> received;
    };

    // Declared in the order that destroys the node before the sinks it feeds.
    std::mutex m_sinksMutex;
    std::map<std::string, std::unique_ptr<SinkBase>> m_sinks;
    NodeBase m_sinkNode;
    std::unique_ptr<NodeBase> m_node;

public:
    NodeBase& node;
};

// A node around a body of type Body, as the framework's wrapper holds it.
template <typename Body>
class BodyRig : public NodeRig {
public:
    BodyRig() : NodeRig(std::make_unique<Node<Body>>()) {}
    Body& body() { return static_cast<Node<Body>&>(node).body(); }
};

// Loads a plug-in of the build tree by its library name, as a host loads it, and gives the node
// types that the load added to the registry.
inline std::set<std::string> loadPluginTypes(const std::string& library)
{
    const char* dir = std::getenv("ZB_PLUGIN_DIR");
    if (dir == nullptr)
        throw std::runtime_error("ZB_PLUGIN_DIR is not set");
    auto& registry = NodeRegistry::defaultRegistry();
    const auto before = registry.nodeNames();
    loadPlugin(pluginPath(dir, library));
    std::set<std::string> added;
    for (const auto& name : registry.nodeNames())
        added.insert(name);
    for (const auto& name : before)
        added.erase(name);
    return added;
}

}  // namespace zb::testing
