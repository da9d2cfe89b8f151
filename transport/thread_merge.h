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
// any time. A frame arriving at a queue of addInput wakes the worker at once; buffers the host
// made are looked at again at least every 100 milliseconds, and so is a stop noticed.
// A buffer that throws a std::exception on the worker is reported with the line
// "ThreadMerge: exception on input <name>: <what>" and loses its front frame; the worker goes on.
// A buffer's forward runs under the mutex: nothing it calls may call back into this merge, and a
// receiver of a queue's output must not feed an input of the same merge.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "framework/input.h"
#include "framework/message.h"
#include "framework/output.h"
#include "platform/core/node_base.h"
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
    // while the node runs: before start and after stop it ignores them. A depth of 0 is refused
    // with std::invalid_argument.
    template <typename T>
    Input<T>* addInput(const std::string& name, std::size_t depth = kDefaultDepth)
    {
        auto output = std::make_unique<Output<T>>();
        auto queue = std::make_unique<MessageQueue>(*output, depth);
        MessageQueue* target = queue.get();
        remove(name);
        detail::PortPair ports{nullptr, output.get()};
        m_node->addOutput(name, std::move(output));
        Input<T>* input = createInput<T>(
            *m_node, name, [this, target, name](const std::shared_ptr<Message<T>>& m) { arrive(name, *target, m); });
        ports.input = input;
        adopt(name, std::move(queue), ports);
        return input;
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
    // alone. Must not be called from a delivery to the input it removes.
    void remove(const std::string& name);
    // The messages that the queue under `name` dropped because it was full; 0 for a name without
    // such a queue.
    std::uint64_t overflowDrops(const std::string& name) const;

private:
    bool start();
    void stop();
    void deinit();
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
    void threadLoop();
    // Wakes the worker. Counted under m_wakeMutex, which the worker holds from its last look at
    // the count to the start of its wait, so no wake-up falls between the two and is lost.
    void trigger();

    NodeBase* m_node;
    Buffers m_buffers;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;  // used with m_wakeMutex
    std::mutex m_wakeMutex;
    std::atomic<std::uint64_t> m_wakeups{0};
    bool m_buffersEnabled = false;  // what the buffers were last told; under m_mutex
    detail::PortPairs m_ports;      // what addInput made; under m_mutex
    // The buffer that the readiness check is asking, for when it fails; under m_mutex.
    struct Asked {
        const std::string* name = nullptr;
        MergeBufferBase* buffer = nullptr;
    } m_asked;
};

}  // namespace zb::transport
