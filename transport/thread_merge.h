#pragma once
// Thread merge node body: lines up several message streams by timestamp.
//
// Each stream waits in a merge buffer under the name of the input it serves. addInput makes all
// of it under one name: the node's input, a queue of what arrives there, and the node's output on
// which the queue passes its messages on; add takes a buffer the host made itself. A worker
// thread, started by the node's start callback and joined by its stop callback, forwards one frame
// of every buffer at a time, and only when the front timestamps of all buffers lie within 1000
// microseconds of each other; a front frame that keeps the set from lining up (the oldest) is
// dropped with the line "ThreadMerge: dropping frame on input <name>" on standard output.
// Forwarding runs on the worker thread. Created through the registry alone, the node has no
// ports, no properties and no buffers.
//
// The worker calls the buffers only while it holds the merge's mutex, and so do add, reset,
// remove and the lifecycle callbacks; host threads may call addInput, add, reset and remove at
// any time, and changes under one name are made whole, one after the other. A frame arriving at a
// queue of addInput wakes the worker at once; buffers the host made are looked at again at least
// every 100 milliseconds, and so is a stop noticed.
// Whatever a buffer throws on the worker is reported with the line
// "ThreadMerge: exception on input <name>: <what>" ("unknown exception" in place of the text of
// one that is not a std::exception), and the frame that failed is dropped: a failed look drops the
// front, a failed forward drops the front only while it is still the frame that failed (it still
// carries the timestamp that the look saw), so a buffer that took its frame out before it failed,
// as the queues of addInput do, loses nothing more. The worker goes on.
// A buffer's forward runs under the mutex: nothing it calls may call back into this merge, and a
// receiver of a queue's output must not feed an input of the same merge. addInput, add, reset,
// remove and overflowDrops called from there are refused with std::logic_error.
//
// The ports that addInput makes are reserved on the node: a port that the host adds under one of
// their names is refused with std::invalid_argument, and they stay until remove takes them off.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/output.h"
#include "platform/core/node_base.h"
#include "transport/body_mutex.h"
#include "transport/export.h"
#include "transport/merge_buffer_base.h"
#include "transport/message_queue.h"
#include "transport/port_pair.h"

namespace zb::transport {

class ZB_TRANSPORT_API ThreadMerge {
public:
    using Buffers = std::unordered_map<std::string, std::unique_ptr<MergeBufferBase>>;
    static constexpr std::size_t kDefaultDepth = 16;

    // Binds the node's start, stop and deinit callbacks; creates no port.
    explicit ThreadMerge(NodeBase& node);
    // Stops a worker that the host left running, then destroys the buffers.
    ~ThreadMerge();
    ThreadMerge(const ThreadMerge&) = delete;
    ThreadMerge& operator=(const ThreadMerge&) = delete;

    NodeBase* node() { return m_node; }

    // Makes, under `name`, the node's input for messages of T, a queue of up to `depth` of them,
    // and the node's output of T on which the worker forwards them; what was held under that name
    // before goes as with remove. Messages are queued in the order they arrive and lined up by the
    // timestamps they carry. A full queue drops its oldest message with the line
    // "ThreadMerge: queue full, dropping oldest frame on input <name>"; such an arrival waits while
    // the worker is busy with a set, since the oldest may belong to it. The queue takes messages
    // while the node runs (an input added while it runs takes part at once): before start and
    // after stop it ignores them. A depth of 0 is refused with std::invalid_argument.
    template <typename T>
    Input<T>* addInput(const std::string& name, std::size_t depth = kDefaultDepth)
    {
        m_mutex.refuseInside("ThreadMerge", "add", name);
        auto output = std::make_unique<Output<T>>();
        auto queue = std::make_unique<MessageQueue>(*output, depth);
        MessageQueue* target = queue.get();
        std::lock_guard<std::mutex> changing(m_changeMutex);
        removeHeld(name);
        const detail::PortPair ports = detail::addPorts<T>(
            *m_node, name, std::move(output),
            [this, target, name](const std::shared_ptr<Message<T>>& m) { arrive(name, *target, m); });
        adopt(name, std::move(queue), ports);
        return static_cast<Input<T>*>(ports.input);
    }
    // Keeps `buffer` under the name of the input it serves; what was held under that name before
    // goes as with remove. An empty pointer is refused with std::invalid_argument. A buffer added
    // while the node runs is not enabled by the merge.
    void add(const std::string& name, std::unique_ptr<MergeBufferBase> buffer);
    // Clears every buffer.
    void reset();
    // Destroys the buffer held under the name, and the input and output that addInput made with
    // it; the input goes first, once the deliveries under way on it have ended, so nothing
    // arrives at a destroyed queue. An unknown name changes nothing; ports the host made are left
    // alone. Called from a delivery to the input it removes, or from the worker, it is refused
    // with std::logic_error.
    void remove(const std::string& name);
    // The messages that the queue under `name` dropped because it was full; 0 for a name without
    // such a queue.
    std::uint64_t overflowDrops(const std::string& name) const;
    // The times the worker's wait was cut short because a frame arrived at a queue of addInput
    // (or the node stopped), rather than ending with its 100 milliseconds.
    std::uint64_t wakeups() const { return m_wakeups; }

private:
    bool start();
    void stop();
    void deinit();
    // remove, for a caller that holds m_changeMutex.
    void removeHeld(const std::string& name);
    // Takes in a queue of addInput with the ports made for it.
    void adopt(const std::string& name, std::unique_ptr<MessageQueue> queue, detail::PortPair ports);
    // A message for the queue under `name`, on the delivering thread.
    void arrive(const std::string& name, MessageQueue& queue, const std::shared_ptr<MessageBase>& message);
    // The helpers below leave the locking to their callers.
    void clearBuffers();
    void setBuffersEnabled(bool enabled);
    void forward();
    bool ready();
    bool readyOrRecover();
    // One look at the buffers, forwarding the set if they line up; true if it did. Nothing leaves
    // it: a failure that no buffer can be blamed for is reported, and counts as not lined up.
    bool forwardLinedUpSet();
    void threadLoop();
    // Wakes the worker. Counted under m_wakeMutex, which the worker holds from its last look at
    // the count to the start of its wait, so no wake-up falls between the two and is lost.
    void trigger();

    // A buffer's front as the readiness check last saw it.
    struct Front {
        const std::string* name;
        MergeBufferBase* buffer;
        std::int64_t timestamp;
    };

    NodeBase* m_node;
    Buffers m_buffers;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable detail::BodyMutex m_mutex;
    // Serialises addInput, add and remove, each whole: a change under one name takes down what
    // was there and puts up the new part without another change coming between. Never taken by
    // the worker or a delivery, so it may be held while an input waits for its deliveries to end.
    std::mutex m_changeMutex;
    std::condition_variable m_condition;  // used with m_wakeMutex
    std::mutex m_wakeMutex;
    std::atomic<std::uint64_t> m_triggers{0};
    std::atomic<std::uint64_t> m_wakeups{0};
    bool m_buffersEnabled = false;  // what the buffers were last told; under m_mutex
    detail::PortPairs m_ports;      // what addInput made; under m_mutex
    // Under m_mutex: the fronts of the set that the last successful check lined up, in the order
    // of m_buffers, and the buffer that the check is asking, for when it fails.
    std::vector<Front> m_set;
    Front m_asked{nullptr, nullptr, 0};
};

}  // namespace zb::transport
