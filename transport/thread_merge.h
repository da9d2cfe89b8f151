#pragma once
// Thread merge node body: lines up several message streams by timestamp.
//
// Each stream waits in a merge buffer that the host makes and hands over with add, under the
// name of the input it serves. A worker thread, started by the node's start callback and joined
// by its stop callback, forwards one frame of every buffer at a time, and only when the front
// timestamps of all buffers lie within 1000 microseconds of each other; a front frame that keeps
// the set from lining up (the oldest) is dropped with the line
// "ThreadMerge: dropping frame on input <name>" on standard output. Forwarding runs on the worker
// thread. Created through the registry alone, the node has no ports, no properties and no buffers.
//
// The worker calls the buffers only while it holds the merge's mutex, and so do add, reset,
// remove and the lifecycle callbacks; host threads may call add, reset and remove at any time.
// The merge is not told when frames arrive: the worker looks again at least every 100
// milliseconds, and a stop is noticed at the latest when its current wait ends.
// A buffer's forward runs under the mutex: nothing it calls may call back into this merge.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/core/node_base.h"
#include "transport/export.h"
#include "transport/merge_buffer_base.h"

namespace zb::transport {

class ZB_TRANSPORT_API ThreadMerge {
public:
    using Buffers = std::unordered_map<std::string, std::unique_ptr<MergeBufferBase>>;

    // Binds the node's start, stop and deinit callbacks; creates no port.
    explicit ThreadMerge(NodeBase& node);
    // Stops a worker that the host left running, then destroys the buffers.
    ~ThreadMerge();
    ThreadMerge(const ThreadMerge&) = delete;
    ThreadMerge& operator=(const ThreadMerge&) = delete;

    NodeBase* node() { return m_node; }

    // Keeps `buffer` under the name of the input it serves; a buffer held under that name already
    // is destroyed. An empty pointer is refused with std::invalid_argument. A buffer added while
    // the node runs is not enabled by the merge.
    void add(const std::string& name, std::unique_ptr<MergeBufferBase> buffer);
    // Clears every buffer.
    void reset();
    // Destroys the buffer held under the name; an unknown name changes nothing. The node's ports
    // are left alone.
    void remove(const std::string& name);

private:
    bool start();
    void stop();
    void deinit();
    // The helpers below leave the locking to their callers.
    void clearBuffers();
    void setBuffersEnabled(bool enabled);
    void forward();
    bool ready();
    void threadLoop();
    // Wakes the worker early. Without the mutex a wake-up can fall between the worker's check and
    // its wait and be lost, which only delays the worker until its wait ends.
    void trigger();

    NodeBase* m_node;
    Buffers m_buffers;
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_condition;
};

}  // namespace zb::transport
