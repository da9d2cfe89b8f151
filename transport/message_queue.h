#pragma once
// The merge buffer that ThreadMerge::addInput makes: the messages of one input, oldest first,
// passed on through one output of the merge node.
//
// Messages arrive on the delivering threads and the merge's worker takes them out, each side
// under the queue's own lock; forward sends outside that lock, so a slow receiver never holds up
// an arrival. The queue is bounded: once it holds `depth` messages, an arrival makes room by
// dropping the oldest, which the merge arranges to happen only while its worker is not between
// looking at the front and forwarding it. While disabled (before the merge starts, after it
// stops) the queue ignores what arrives.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "platform/core/message_base.h"
#include "platform/core/output_base.h"
#include "transport/export.h"
#include "transport/merge_buffer_base.h"

namespace zb::transport {

class ZB_TRANSPORT_API MessageQueue : public MergeBufferBase {
public:
    enum class Arrival {
        Queued,
        QueuedDroppingOldest,
        Full,     // not queued: the caller did not allow a drop
        Ignored,  // not queued: the queue is disabled
    };

    // Forwards through `output`, which must outlive the queue. depth is at least 1.
    MessageQueue(OutputBase& output, std::size_t depth);
    ~MessageQueue() override;
    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Appends the message. A full queue drops its oldest message first when mayDrop is set, and
    // otherwise leaves everything as it was.
    Arrival push(const std::shared_ptr<MessageBase>& message, bool mayDrop);
    // The messages dropped so far to make room.
    std::uint64_t overflowDrops() const;
    std::size_t depth() const { return m_depth; }

    std::uint64_t size() override;
    void forward() override;
    void clear() override;
    void setEnabled(bool enabled) override;
    std::int64_t frontTimestamp() override;
    void dropFront() override;

private:
    OutputBase& m_output;
    const std::size_t m_depth;
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<MessageBase>> m_messages;
    bool m_enabled = false;
    std::uint64_t m_overflowDrops = 0;
};

}  // namespace zb::transport
