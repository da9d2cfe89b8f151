#include "platform/core/node_base.h"

#include <stdexcept>

namespace zb {

NodeBase::NodeBase() = default;

NodeBase::~NodeBase()
{
    // Only the inputs are closed here. This node's own callbacks are not called: they are bound
    // to a body that is gone by now (a node wrapper shuts down before its body goes). Children are
    // whole objects still, and each shuts itself down as it is destroyed.
    for (auto& [name, input] : m_inputs) {
        input->setEnabled(false);
        input->detach();
    }
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it) {
        it->second->stop();
        it->second->deinit();
    }
    // Children go before this node's ports: their inputs may be fed by this node's outputs and the
    // other way round, and each input detaches itself, so the order is safe either way.
    m_nodes.clear();
}

namespace {
template <typename Map, typename Ptr>
void put(Map& map, const std::string& name, Ptr&& object)
{
    if (!object)
        throw std::invalid_argument("cannot add an empty object as " + name);
    object->setName(name);
    map[name] = std::move(object);
}
template <typename Map>
auto find(const Map& map, const std::string& name) -> decltype(map.begin()->second.get())
{
    auto it = map.find(name);
    return it == map.end() ? nullptr : it->second.get();
}
}  // namespace

void NodeBase::addInput(const std::string& name, std::unique_ptr<InputBase>&& input)
{
    put(m_inputs, name, std::move(input));
}
void NodeBase::addOutput(const std::string& name, std::unique_ptr<OutputBase>&& output)
{
    put(m_outputs, name, std::move(output));
}
void NodeBase::addProperty(const std::string& name, std::unique_ptr<PropertyBase>&& property)
{
    put(m_properties, name, std::move(property));
}
void NodeBase::addNode(const std::string& name, std::unique_ptr<NodeBase>&& node)
{
    put(m_nodes, name, std::move(node));
}

InputBase* NodeBase::input(const std::string& name) const
{
    return find(m_inputs, name);
}
OutputBase* NodeBase::output(const std::string& name) const
{
    return find(m_outputs, name);
}
PropertyBase* NodeBase::property(const std::string& name) const
{
    return find(m_properties, name);
}
NodeBase* NodeBase::node(const std::string& name) const
{
    return find(m_nodes, name);
}

void NodeBase::removeInput(InputBase* input)
{
    for (auto it = m_inputs.begin(); it != m_inputs.end(); ++it) {
        if (it->second.get() == input) {
            // Destroy outside the map, so that a lookup during the destruction does not see it.
            std::unique_ptr<InputBase> doomed = std::move(it->second);
            m_inputs.erase(it);
            doomed.reset();
            return;
        }
    }
}

// A node is Initialised only once every part of it is, and Started only once every part has
// started; a call that fails leaves the state where it was, so the next call tries again the parts
// that failed. The parts that succeeded stay done (each child keeps its own state), and stop and
// deinit undo them.
bool NodeBase::init()
{
    if (m_state != State::Created)
        return m_state == State::Initialised;
    for (auto& [name, child] : m_nodes) {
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
    for (auto& [name, child] : m_nodes) {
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
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
        it->second->stop();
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
    for (auto it = m_nodes.rbegin(); it != m_nodes.rend(); ++it)
        it->second->deinit();
    m_state = State::Created;
}

void NodeBase::shutdown()
{
    for (auto& [name, input] : m_inputs) {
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
