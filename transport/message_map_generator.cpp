/*
 * Gathers one message per named entry and sends the whole map once no entry is empty. Both store
 * and remove end in process, which makes that check under the lock they hold.
 */
#include "transport/message_map_generator.h"

namespace zb::transport {

MessageMapGenerator::MessageMapGenerator(NodeBase& node) : m_node(&node), m_output(new Output<MessageMap>())
{
    // The node takes ownership here; m_output remains a plain pointer used for sending.
    node.addReservedOutput("out", std::unique_ptr<OutputBase>(m_output));
}

MessageMapGenerator::~MessageMapGenerator() = default;

void MessageMapGenerator::remove(const std::string& name)
{
    m_mutex.refuseInside("MessageMapGenerator", "remove", name);
    // Outside the lock: destroying the input waits for its deliveries, which take the lock.
    if (InputBase* input = m_node->input(name))
        m_node->removeInput(input);
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    m_messages.erase(name);
    // Erasing the last empty entry can complete the map: with a filled and b empty, removing b
    // sends a alone.
    process();
}

void MessageMapGenerator::store(const std::string& name, const std::shared_ptr<MessageBase>& message)
{
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    auto it = m_messages.find(name);
    if (it == m_messages.end())
        return;  // the entry went with remove; its input is going too
    it->second = message;
    process();
}

void MessageMapGenerator::process()
{
    if (m_messages.empty())
        return;
    for (const auto& [name, message] : m_messages) {
        if (!message)
            return;
    }
    const std::int64_t timestamp = m_messages.begin()->second->timestamp();
    m_output->send(Message<MessageMap>::create(timestamp, m_messages));
    // The keys stay, so the next round waits for the same inputs.
    for (auto& [name, message] : m_messages)
        message.reset();
}

}  // namespace zb::transport
