#pragma once
// The ports that the stage buffer and the thread merge make under one name for a part of their
// own (a stage, a merge queue), and the order in which such a part goes again.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/core/input_base.h"
#include "platform/core/node_base.h"
#include "platform/core/output_base.h"

namespace zb::transport::detail {

// The input that feeds a part and the output it passes its messages on through.
struct PortPair {
    InputBase* input = nullptr;
    OutputBase* output = nullptr;
};
using PortPairs = std::unordered_map<std::string, PortPair>;

// Takes the part under `name` out of `parts`, and its ports, if the kit made them, off the node.
// The input goes first and outside `mutex`: destroying it waits for the deliveries under way,
// which may themselves be waiting for `mutex`, and once it is gone nothing writes into the part.
// The part and the output it sends through then leave under `mutex`, so that whoever drives the
// parts under that lock is not using them. The part is destroyed last, once nothing can reach it,
// and outside `mutex` too: a part of the host's may take down ports of its own, which waits in the
// same way. `ports` is guarded by `mutex` too.
template <typename Parts>
void removePart(NodeBase& node, std::mutex& mutex, Parts& parts, PortPairs& ports, const std::string& name)
{
    PortPair made;
    {
        std::lock_guard<std::mutex> lock(mutex);
        auto it = ports.find(name);
        if (it != ports.end()) {
            made = it->second;
            ports.erase(it);
        }
    }
    if (made.input != nullptr)
        node.removeInput(made.input);

    typename Parts::mapped_type doomed;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = parts.find(name);
    if (it != parts.end()) {
        doomed = std::move(it->second);
        parts.erase(it);
    }
    if (made.output != nullptr) {
        auto out = node.outputs().find(name);
        if (out != node.outputs().end() && out->second.get() == made.output)
            node.outputs().erase(out);
    }
}

}  // namespace zb::transport::detail
