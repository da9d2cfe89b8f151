#include "platform/core/node_registry.h"

#include <stdexcept>

namespace zb {

NodeFactory::~NodeFactory() = default;

NodeRegistry::NodeRegistry() = default;
NodeRegistry::~NodeRegistry() = default;

NodeRegistry& NodeRegistry::defaultRegistry()
{
    static NodeRegistry* registry = new NodeRegistry();
    return *registry;
}

void NodeRegistry::registerNode(const std::string& name, std::unique_ptr<NodeFactory>&& factory)
{
    if (!factory)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_factories.find(name);
    if (it == m_factories.end())
        m_factories.emplace(name, std::move(factory));
}

bool NodeRegistry::contains(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_factories.count(name) != 0;
}

std::vector<std::string> NodeRegistry::nodeNames() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> names;
    for (const auto& entry : m_factories)
        names.push_back(entry.first);
    return names;
}

std::unique_ptr<NodeBase> NodeRegistry::createNode(const std::string& name) const
{
    NodeFactory* factory = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        auto it = m_factories.find(name);
        if (it == m_factories.end())
            throw std::invalid_argument("Unknown node type: " + name);
        factory = it->second.get();  // factories are never removed, so it outlives the lock
    }
    std::unique_ptr<NodeBase> node = factory->create();
    if (node)
        node->setName(name);
    return node;
}

}  // namespace zb
