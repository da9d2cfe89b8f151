/*
 * Keeps a bounded first-in, first-out run of shared messages under one mutex. push appends at the
 * back, forward and dropFront take from the front, and clear takes everything. Messages that leave
 * move into locals that outlive the lock, so a last reference is released, and its payload freed,
 * with the mutex already unlocked.
 */
#include "transport/message_queue.h"

#include <stdexcept>

namespace zb::transport {

MessageQueue::MessageQueue(OutputBase& output, std::size_t depth) : m_output(output), m_depth(depth)
{
    if (depth == 0)
        throw std::invalid_argument("a merge queue holds at least one message");
}

MessageQueue::~MessageQueue() = default;

MessageQueue::Arrival MessageQueue::push(const std::shared_ptr<MessageBase>& message, bool mayDrop)
{
    std::shared_ptr<MessageBase> dropped;  // released after the lock, like every message that leaves
    std::lock_guard<std::mutex> lock(m_mutex);
    // Tested before the depth, so a disabled queue answers Ignored even when it is full.
    if (!m_enabled)
        return Arrival::Ignored;
    Arrival arrival = Arrival::Queued;
    if (m_messages.size() >= m_depth) {
        if (!mayDrop)
            return Arrival::Full;
        // With depth 2 and A, B held, pushing C drops A, leaves B, C and counts one drop.
        dropped = std::move(m_messages.front());
        m_messages.pop_front();
        ++m_overflowDrops;
        arrival = Arrival::QueuedDroppingOldest;
    }
    m_messages.push_back(message);
    return arrival;
}

std::uint64_t MessageQueue::overflowDrops() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_overflowDrops;
}

std::uint64_t MessageQueue::size()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.size();
}

void MessageQueue::forward()
{
    std::shared_ptr<MessageBase> front;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_messages.empty())
            return;
        front = std::move(m_messages.front());
        m_messages.pop_front();
    }
    // The message has already left the queue here, so an exception from send does not put it back.
    m_output.send(front);
}

void MessageQueue::clear()
{
    // The queue may be the last holder of large payloads: they are freed after the lock.
    std::deque<std::shared_ptr<MessageBase>> dropped;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        dropped.swap(m_messages);
    }
}

void MessageQueue::setEnabled(bool enabled)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_enabled = enabled;
}

// Needs a non-empty queue, since front() on an empty deque is undefined; dropFront has the same
// precondition.
std::int64_t MessageQueue::frontTimestamp()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messages.front()->timestamp();
}

void MessageQueue::dropFront()
{
    std::shared_ptr<MessageBase> front;
    std::lock_guard<std::mutex> lock(m_mutex);
    front = std::move(m_messages.front());
    m_messages.pop_front();
}

}  // namespace zb::transport
