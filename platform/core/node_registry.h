#pragma once
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/node_base.h"

namespace zb {

// Makes nodes of one registered type.
class ZB_CORE_API NodeFactory {
public:
    NodeFactory() = default;
    virtual ~NodeFactory();
    NodeFactory(const NodeFactory&) = delete;
    NodeFactory& operator=(const NodeFactory&) = delete;
    virtual std::unique_ptr<NodeBase> create() = 0;
};

// The node types a process knows, by type name. Plug-in libraries register theirs from static
// initialisers while they load; hosts create nodes by name. Safe to use from any thread.
class ZB_CORE_API NodeRegistry {
public:
    NodeRegistry();
    ~NodeRegistry();
    NodeRegistry(const NodeRegistry&) = delete;
    NodeRegistry& operator=(const NodeRegistry&) = delete;

    // The process-wide registry, ready before any plug-in's static initialisers run and never
    // destroyed, so that plug-ins unloaded at exit do not outlive it in the wrong order.
    static NodeRegistry& defaultRegistry();

    // Keeps the factory under the name. A name that is registered already keeps its first
    // factory: the new one stays in `factory`, and the caller deletes it.
    void registerNode(const std::string& name, std::unique_ptr<NodeFactory>&& factory);

    bool contains(const std::string& name) const;
    std::vector<std::string> nodeNames() const;  // in byte order

    // A new node of the type, named after it. Throws std::invalid_argument for an unknown name,
    // and lets a body constructor's exception through.
    std::unique_ptr<NodeBase> createNode(const std::string& name) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::unique_ptr<NodeFactory>> m_factories;
};

}  // namespace zb
