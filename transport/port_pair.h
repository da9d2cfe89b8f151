#pragma once
// The ports that the stage buffer and the thread merge make under one name for a part of their
// own (a stage, a merge queue), and the order in which such a part comes and goes.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "framework/input.h"
#include "framework/output.h"
#include "platform/core/input_base.h"
#include "platform/core/node_base.h"
#include "platform/core/output_base.h"
#include "transport/body_mutex.h"

namespace zb::transport::detail {

// The input that feeds a part and the output it passes its messages on through.
struct PortPair {
    InputBase* input = nullptr;
    OutputBase* output = nullptr;
};
using PortPairs = std::unordered_map<std::string, PortPair>;

// Puts the output, then the input, on the node under `name`, both or neither. Both are reserved:
// the part holds on to them by address, so a host port under the same name is refused rather
// than left to destroy them under the part.
template <typename T>
PortPair addPorts(NodeBase& node, const std::string& name, std::unique_ptr<Output<T>> output,
                  typename Input<T>::Callback callback)
{
    PortPair ports{nullptr, output.get()};
    node.addReservedOutput(name, std::move(output));
    try {
        ports.input = createReservedInput<T>(node, name, std::move(callback));
    } catch (...) {
        node.removeOutput(ports.output);
        throw;
    }
    return ports;
}

// Takes the part under `name` out of `parts`, and its ports, if the kit made them, off the node;
// the caller keeps other changes of the parts out meanwhile. The input goes first and outside
// `mutex`: destroying it waits for the deliveries under way, which may themselves be waiting for
// `mutex`, and once it is gone nothing writes into the part. Should the node refuse (a call from
// inside a delivery to that input), nothing has changed. The part and the output it sends through
// then leave under `mutex`, so that whoever drives the parts under that lock is not using them.
// The part is destroyed last, once nothing can reach it, and outside `mutex` too: a part of the
// host's may take down ports of its own, which waits in the same way. `ports` is guarded by
// `mutex` too.
template <typename Parts>
void removePart(NodeBase& node, BodyMutex& mutex, Parts& parts, PortPairs& ports, const std::string& name)
{
    PortPair made;
    {
        std::lock_guard<BodyMutex> lock(mutex);
        auto it = ports.find(name);
        if (it != ports.end())
            made = it->second;
    }
    if (made.input != nullptr)
        node.removeInput(made.input);

    typename Parts::mapped_type doomed;
    std::lock_guard<BodyMutex> lock(mutex);
    ports.erase(name);
    auto it = parts.find(name);
    if (it != parts.end()) {
        doomed = std::move(it->second);
        parts.erase(it);
    }
    if (made.output != nullptr)
        node.removeOutput(made.output);
}

}  // namespace zb::transport::detail
