#pragma once
// Stage buffer node body: releases a set of named stages together.
//
// Each stage serves one input of the node and belongs to the host, which makes the stage, hands
// it over with add and decides when process runs (typically after each message a stage takes
// in). process is all or nothing: either no stage forwards, or every stage forwards exactly once.
// Created through the registry alone, the node has no ports, no properties and no stages.
//
// No thread and no lock: process, clearBuffers, add and remove, and whatever fills the stages,
// must be serialised by the host. An exception from a stage leaves the operation at once; the
// stages that forwarded before it stay forwarded.
#include <memory>
#include <string>
#include <unordered_map>

#include "platform/core/node_base.h"
#include "transport/export.h"
#include "transport/stage_base.h"

namespace zb::transport {

class ZB_TRANSPORT_API StageBuffer {
public:
    using Stages = std::unordered_map<std::string, std::unique_ptr<StageBase>>;

    // Binds the node's deinit callback to clearBuffers; binds nothing else, creates no port.
    explicit StageBuffer(NodeBase& node);
    ~StageBuffer();
    StageBuffer(const StageBuffer&) = delete;
    StageBuffer& operator=(const StageBuffer&) = delete;

    // Keeps `stage` under the name of the input it serves; a stage held under that name already is
    // destroyed. An empty pointer is refused with std::invalid_argument.
    void add(const std::string& name, std::unique_ptr<StageBase> stage);

    // Asks every stage whether it is ready, stopping at the first that is not; when all are, tells
    // every stage to forward.
    void process();
    // Clears every stage; also the node's deinit callback.
    void clearBuffers();
    // Destroys the stage held under the name; an unknown name changes nothing. The node's ports
    // are left alone.
    void remove(const std::string& name);

    NodeBase* node() { return m_node; }

private:
    NodeBase* m_node;
    Stages m_stages;
};

}  // namespace zb::transport
