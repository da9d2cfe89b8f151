/*
 * A single slot between an input and an output: hold overwrites it, and forward empties it into
 * the output.
 */
#include "transport/latest_message_stage.h"

namespace zb::transport {

LatestMessageStage::LatestMessageStage(OutputBase& output) : m_output(output) {}

LatestMessageStage::~LatestMessageStage() = default;

void LatestMessageStage::hold(const std::shared_ptr<MessageBase>& message)
{
    m_held = message;
}

bool LatestMessageStage::ready()
{
    return m_held != nullptr;
}

void LatestMessageStage::forward()
{
    if (!m_held)
        return;
    // The move empties the slot before the send, so ready() is already false during the send and
    // stays false if it throws.
    const std::shared_ptr<MessageBase> message = std::move(m_held);
    m_output.send(message);
}

void LatestMessageStage::clear()
{
    m_held.reset();
}

}  // namespace zb::transport
