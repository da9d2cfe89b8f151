#pragma once
// Joins a node body to the framework, and registers node types.
//
// A body is a plain class with a constructor T(zb::NodeBase&) that creates its ports and
// properties, hands them to the node and binds the lifecycle callbacks it uses. Node<T> holds
// the body after its NodeBase part; DefaultNodeFactory<T> makes such nodes for the registry.
#include <memory>
#include <string>

#include "platform/core/node_base.h"
#include "platform/core/node_registry.h"

namespace zb {

template <typename T>
class Node final : public NodeBase {
public:
    Node() : NodeBase(), m_body(static_cast<NodeBase&>(*this)) {}

    // No delivery may reach the body while or after it is destroyed: the inputs are closed (and
    // the node stopped, if the host left it running) before the body goes, then the ports.
    ~Node() override { shutdown(); }

    T& body() { return m_body; }
    const T& body() const { return m_body; }

private:
    T m_body;
};

template <typename T>
class DefaultNodeFactory : public NodeFactory {
public:
    ~DefaultNodeFactory() override = default;
    std::unique_ptr<NodeBase> create() override { return std::unique_ptr<NodeBase>(new Node<T>()); }
};

// Registers body T under `name`. A name that the registry serves already keeps its first
// factory; the refused one is deleted here, without a report.
template <typename T>
void registerNodeType(NodeRegistry& registry, const std::string& name)
{
    std::unique_ptr<NodeFactory> factory(new DefaultNodeFactory<T>());
    registry.registerNode(name, std::move(factory));
}

template <typename T>
void registerNodeType(const std::string& name)
{
    registerNodeType<T>(NodeRegistry::defaultRegistry(), name);
}

// The body of a node created through the registry, or null when the node holds another body.
template <typename T>
T* bodyOf(NodeBase* node)
{
    auto* typed = dynamic_cast<Node<T>*>(node);
    return typed ? &typed->body() : nullptr;
}

}  // namespace zb

#define ZB_DETAIL_CONCAT2(a, b) a##b
#define ZB_DETAIL_CONCAT(a, b) ZB_DETAIL_CONCAT2(a, b)

// Registers a node type while the library that says it loads; a library says all of its own in
// its register_nodes.cpp:
//   ZB_REGISTER_NODE("ColorMap16U", zb::imgproc::ColorMap<std::uint16_t>)
#define ZB_REGISTER_NODE(NAME, ...)                                                                                    \
    namespace {                                                                                                        \
    const bool ZB_DETAIL_CONCAT(zbNodeRegistered_,                                                                     \
                                __COUNTER__) = (::zb::registerNodeType<__VA_ARGS__>(std::string(NAME)), true);         \
    }
