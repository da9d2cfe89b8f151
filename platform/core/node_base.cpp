#include "platform/core/node_base.h"

#include <stdexcept>
#include <type_traits>

namespace zb {

NodeBase::NodeBase() = default;

NodeBase::~NodeBase()
{
    // Only the inputs are closed here. This node's own callbacks are not called: they are bound
    // to a body that is gone by now (a node wrapper shuts down before its body goes). Children are
    // whole objects still, and each shuts itself down as it is destroyed.
    for (InputBase* input : inputList()) {
        input->setEnabled(false);
        input->detach();
    }
    const std::vector<NodeBase*> nodes = children();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        (*it)->stop();
        (*it)->deinit();
    }
    // Children go before this node's ports: their inputs may be fed by this node's outputs and the
    // other way round, and each input detaches itself, so the order is safe either way.
    m_nodes.clear();
}

// A port or property replaced here is destroyed after the lock is let go.
template <typename T>
void NodeBase::put(std::map<std::string, std::unique_ptr<T>>& map, const std::string& name, std::unique_ptr<T>& object,
                   bool reserved)
{
    if (!object)
        throw std::invalid_argument("cannot add an empty object as " + name);
    std::unique_ptr<T> replaced;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = map.find(name);
    if (it != map.end()) {
        if constexpr (std::is_same_v<T, InputBase> || std::is_same_v<T, OutputBase>)
            mayReplace(*it->second);
        replaced = std::move(it->second);
    }
    object->setName(name);
    if constexpr (std::is_same_v<T, InputBase> || std::is_same_v<T, OutputBase>)
        object->m_reserved = reserved;
    map[name] = std::move(object);
}

void NodeBase::addInput(const std::string& name, std::unique_ptr<InputBase>&& input)
{
    put(m_inputs, name, input, false);
}
void NodeBase::addOutput(const std::string& name, std::unique_ptr<OutputBase>&& output)
{
    put(m_outputs, name, output, false);
}
void NodeBase::addReservedInput(const std::string& name, std::unique_ptr<InputBase>&& input)
{
    put(m_inputs, name, input, true);
}
void NodeBase::addReservedOutput(const std::string& name, std::unique_ptr<OutputBase>&& output)
{
    put(m_outputs, name, output, true);
}
void NodeBase::addProperty(const std::string& name, std::unique_ptr<PropertyBase>&& property)
{
    put(m_properties, name, property, false);
}
void NodeBase::addNode(const std::string& name, std::unique_ptr<NodeBase>&& node)
{
    put(m_nodes, name, node, false);
}

void NodeBase::mayReplace(const InputBase& input)
{
    if (input.m_reserved)
        throw std::invalid_argument("input " + input.name() + " is held by the node's body and cannot be replaced");
    if (input.isDeliveringOnThisThread())
        throw std::logic_error("input " + input.name() + " cannot be replaced from inside its own delivery");
}
void NodeBase::mayReplace(const OutputBase& output)
{
    if (output.m_reserved)
        throw std::invalid_argument("output " + output.name() + " is held by the node's body and cannot be replaced");
}

namespace {
template <typename Map>
auto find(const Map& map, const std::string& name) -> decltype(map.begin()->second.get())
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}
}  // namespace

InputBase* NodeBase::input(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(m_inputs, name);
}
OutputBase* NodeBase::output(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(m_outputs, name);
}
PropertyBase* NodeBase::property(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(m_properties, name);
}
NodeBase* NodeBase::node(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return find(m_nodes, name);
}

void NodeBase::removeInput(InputBase* input)
{
    // Destroyed after the lock and outside the table, so that a look-up meanwhile does not see it.
    std::unique_ptr<InputBase> doomed;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_inputs.begin(); it != m_inputs.end(); ++it) {
        if (it->second.get() == input) {
            if (input->isDeliveringOnThisThread())
                throw std::logic_error("input " + input->name() + " cannot be removed from inside its own delivery");
            doomed = std::move(it->second);
            m_inputs.erase(it);
            return;
        }
    }
}

void NodeBase::removeOutput(OutputBase* output)
{
    std::unique_ptr<OutputBase> doomed;
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_outputs.begin(); it != m_outputs.end(); ++it) {
        if (it->second.get() == output) {
            doomed = std::move(it->second);
            m_outputs.erase(it);
            return;
        }
    }
}

std::vector<InputBase*> NodeBase::inputList() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<InputBase*> list;
    list.reserve(m_inputs.size());
    for (const auto& [name, input] : m_inputs)
        list.push_back(input.get());
    return list;
}

std::vector<NodeBase*> NodeBase::children() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<NodeBase*> list;
    list.reserve(m_nodes.size());
    for (const auto& [name, child] : m_nodes)
        list.push_back(child.get());
    return list;
}

// A node is Initialised only once every part of it is, and Started only once every part has
// started; a call that fails leaves the state where it was, so the next call tries again the parts
// that failed. The parts that succeeded stay done (each child keeps its own state), and stop and
// deinit undo them.
bool NodeBase::init()
{
    if (m_state != State::Created)
        return m_state == State::Initialised;
    for (NodeBase* child : children()) {
        if (!child->init())
            return false;
    }
    m_initialisedSelf = !m_init || m_init();
    if (!m_initialisedSelf)
        return false;
    m_state = State::Initialised;
    return true;
}

bool NodeBase::start()
{
    if (m_state != State::Initialised)
        return m_state == State::Started;
    for (NodeBase* child : children()) {
        if (!child->start())
            return false;
    }
    m_startedSelf = !m_start || m_start();
    if (!m_startedSelf)
        return false;
    m_state = State::Started;
    return true;
}

void NodeBase::stop()
{
    if (m_state == State::Created)
        return;  // nothing can have started
    if (m_startedSelf && m_stop)
        m_stop();
    m_startedSelf = false;
    const std::vector<NodeBase*> nodes = children();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        (*it)->stop();
    m_state = State::Initialised;
}

void NodeBase::deinit()
{
    if (m_state == State::Started)
        return;
    stop();  // children that a failed start did start
    if (m_initialisedSelf && m_deinit)
        m_deinit();
    m_initialisedSelf = false;
    const std::vector<NodeBase*> nodes = children();
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
        (*it)->deinit();
    m_state = State::Created;
}

void NodeBase::shutdown()
{
    for (InputBase* input : inputList()) {
        input->setEnabled(false);
        input->detach();
    }
    stop();
    deinit();
}

void connect(NodeBase& from, const std::string& output, NodeBase& to, const std::string& input)
{
    OutputBase* out = from.output(output);
    if (out == nullptr)
        throw std::invalid_argument("no output " + output + " on node " + from.name());
    InputBase* in = to.input(input);
    if (in == nullptr)
        throw std::invalid_argument("no input " + input + " on node " + to.name());
    out->connect(*in);
}

}  // namespace zb
