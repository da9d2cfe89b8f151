#pragma once
// Stage buffer node body: releases a set of named stages together.
//
// Each stage serves one input of the node. addInput makes all of it under one name: the node's
// input, a stage that keeps the latest message arriving there, and the node's output on which the
// stage passes it on; every message such an input receives is followed by process. add takes a
// stage the host made itself, and the host then decides when process runs (typically after each
// message a stage takes in). process is all or nothing: either no stage forwards, or every stage
// forwards exactly once. Created through the registry alone, the node has no ports, no
// properties and no stages.
//
// One mutex serialises addInput, add, process, clearBuffers, remove and the inputs that addInput
// makes, which may be fed from any thread; stages the host made are filled under the host's own
// care. Host threads may call addInput, add and remove at any time, and changes under one name
// are made whole, one after the other. Stages forward under the mutex, on the thread of the
// delivery that completed the set: a receiver of a stage's output must not feed an input of the
// same stage buffer or call into it; addInput, add, process, clearBuffers and remove called from
// there are refused with std::logic_error. An exception from a stage leaves the operation at once;
// the stages that forwarded before it stay forwarded.
//
// The ports that addInput makes are reserved on the node: a port that the host adds under one of
// their names is refused with std::invalid_argument, and they stay until remove takes them off.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/output.h"
#include "platform/core/node_base.h"
#include "transport/body_mutex.h"
#include "transport/export.h"
#include "transport/latest_message_stage.h"
#include "transport/port_pair.h"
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

    // Makes, under `name`, the node's input for messages of T, a stage that keeps the latest of
    // them, and the node's output of T on which the stage forwards it; what was held under that
    // name before goes as with remove.
    template <typename T>
    Input<T>* addInput(const std::string& name)
    {
        m_mutex.refuseInside("StageBuffer", "add", name);
        auto output = std::make_unique<Output<T>>();
        auto stage = std::make_unique<LatestMessageStage>(*output);
        LatestMessageStage* target = stage.get();
        std::lock_guard<std::mutex> changing(m_changeMutex);
        removeHeld(name);
        const detail::PortPair ports =
            detail::addPorts<T>(*m_node, name, std::move(output),
                                [this, target](const std::shared_ptr<Message<T>>& m) { arrive(*target, m); });
        adopt(name, std::move(stage), ports);
        return static_cast<Input<T>*>(ports.input);
    }
    // Keeps `stage` under the name of the input it serves; what was held under that name before
    // goes as with remove. An empty pointer is refused with std::invalid_argument.
    void add(const std::string& name, std::unique_ptr<StageBase> stage);

    // Asks every stage whether it is ready, stopping at the first that is not; when all are, tells
    // every stage to forward.
    void process();
    // Clears every stage; also the node's deinit callback.
    void clearBuffers();
    // Destroys the stage held under the name, and the input and output that addInput made with
    // it; the input goes first, once the deliveries under way on it have ended. An unknown name
    // changes nothing; ports the host made are left alone. Called from a delivery to the input
    // it removes, or from under a stage's forward, it is refused with std::logic_error.
    void remove(const std::string& name);

    NodeBase* node() { return m_node; }

private:
    // remove, for a caller that holds m_changeMutex.
    void removeHeld(const std::string& name);
    void adopt(const std::string& name, std::unique_ptr<LatestMessageStage> stage, detail::PortPair ports);
    void arrive(LatestMessageStage& stage, const std::shared_ptr<MessageBase>& message);
    // The caller holds m_mutex.
    void processStages();

    NodeBase* m_node;
    Stages m_stages;
    detail::BodyMutex m_mutex;
    // Serialises addInput, add and remove, each whole. Never taken by a delivery, so it may be
    // held while an input waits for its deliveries to end.
    std::mutex m_changeMutex;
    detail::PortPairs m_ports;  // what addInput made; under m_mutex
};

}  // namespace zb::transport
