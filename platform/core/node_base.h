#pragma once
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/input_base.h"
#include "platform/core/object.h"
#include "platform/core/output_base.h"
#include "platform/core/property_base.h"

namespace zb {

// A node of a graph: it owns its ports, its properties and its child nodes, each under its name,
// and drives its body's lifecycle callbacks.
//
// Lifecycle, as a host drives it: init, then start; later stop, then deinit. init and start give
// false when the node (or one of its children) cannot run. A node inits and starts its children
// first, in name order, then itself; it stops and deinits itself first, then its children in the
// reverse order. A node whose init or start gave false is not initialised or not started: the
// next init or start calls again the callbacks that failed (and none that succeeded), and stop
// and deinit undo the parts that did succeed. Calls out of order do nothing: start before init,
// stop when not started, deinit when not initialised. A node wrapper (zb::Node<T>) that is destroyed while started
// stops and deinitialises its body first; a bare NodeBase calls none of its own callbacks when destroyed, since
// whatever they are bound to may be gone already, but stops and deinitialises its children.
class ZB_CORE_API NodeBase : public Object {
public:
    using Inputs = std::map<std::string, std::unique_ptr<InputBase>>;
    using Outputs = std::map<std::string, std::unique_ptr<OutputBase>>;
    using Properties = std::map<std::string, std::unique_ptr<PropertyBase>>;
    using Nodes = std::map<std::string, std::unique_ptr<NodeBase>>;

    enum class State { Created, Initialised, Started };

    NodeBase();
    ~NodeBase() override;

    // Each takes ownership under the name, which becomes the object's name. A port or property
    // already held under that name is destroyed and replaced, except a reserved port (below).
    //
    // The adding, finding and removing operations may be called from any thread at any time: one
    // lock guards the four tables, and what they find is returned, never a place in a table. What
    // leaves a table is destroyed after the lock is let go, so a port whose destruction waits for
    // deliveries under way never holds up the node's other look-ups.
    void addInput(const std::string& name, std::unique_ptr<InputBase>&& input);
    void addOutput(const std::string& name, std::unique_ptr<OutputBase>&& output);
    void addProperty(const std::string& name, std::unique_ptr<PropertyBase>&& property);
    void addNode(const std::string& name, std::unique_ptr<NodeBase>&& node);

    // The same for a port that a part of the body holds on to by its address (it sends through it,
    // or the port feeds it): while such a port is held, adding another port of its kind under its
    // name is refused with std::invalid_argument naming the port, and the new port stays with the
    // caller. The body takes it off again with removeInput or removeOutput.
    void addReservedInput(const std::string& name, std::unique_ptr<InputBase>&& input);
    void addReservedOutput(const std::string& name, std::unique_ptr<OutputBase>&& output);

    // Null when there is nothing under the name.
    InputBase* input(const std::string& name) const;
    OutputBase* output(const std::string& name) const;
    PropertyBase* property(const std::string& name) const;
    NodeBase* node(const std::string& name) const;

    // Removes and destroys the input; an input this node does not hold is left alone. Destroying
    // an input waits until the deliveries under way on it have ended, so removing it (or replacing
    // it through addInput) from inside one of its own deliveries would never return: that is
    // refused with std::logic_error, and the input stays.
    void removeInput(InputBase* input);
    // Removes and destroys the output; an output this node does not hold is left alone.
    void removeOutput(OutputBase* output);

    // The tables themselves, for the thread that owns the node while no other thread adds,
    // removes or looks up (they take no lock); callers may clear them.
    Inputs& inputs() { return m_inputs; }
    Outputs& outputs() { return m_outputs; }
    Properties& properties() { return m_properties; }
    Nodes& nodes() { return m_nodes; }

    void setInitCallback(std::function<bool()> callback) { m_init = std::move(callback); }
    void setStartCallback(std::function<bool()> callback) { m_start = std::move(callback); }
    void setStopCallback(std::function<void()> callback) { m_stop = std::move(callback); }
    void setDeinitCallback(std::function<void()> callback) { m_deinit = std::move(callback); }

    bool init();
    bool start();
    void stop();
    void deinit();
    State state() const { return m_state; }

    // Stops every delivery to this node's inputs and waits for those under way; a node wrapper
    // calls it before it destroys its body, whose functions the inputs' callbacks are bound to.
    // Also stops and deinitialises the node if the host has not done so.
    void shutdown();

private:
    // Puts the object under the name; a port is reserved or not (see addReservedInput).
    template <typename T>
    void put(std::map<std::string, std::unique_ptr<T>>& map, const std::string& name, std::unique_ptr<T>& object,
             bool reserved);
    // Throw when the port under the name must not be replaced.
    static void mayReplace(const InputBase& input);
    static void mayReplace(const OutputBase& output);
    std::vector<InputBase*> inputList() const;
    std::vector<NodeBase*> children() const;

    mutable std::mutex m_mutex;  // guards the four tables
    Inputs m_inputs;
    Outputs m_outputs;
    Properties m_properties;
    Nodes m_nodes;
    std::function<bool()> m_init;
    std::function<bool()> m_start;
    std::function<void()> m_stop;
    std::function<void()> m_deinit;
    State m_state = State::Created;
    bool m_startedSelf = false;
    bool m_initialisedSelf = false;
};

// Connects an output of one node to an input of another, found by their names.
// Throws std::invalid_argument when a port is missing or the payload types differ.
ZB_CORE_API void connect(NodeBase& from, const std::string& output, NodeBase& to, const std::string& input);

}  // namespace zb
