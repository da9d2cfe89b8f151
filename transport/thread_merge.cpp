#include "transport/thread_merge.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <vector>

#include "framework/node.h"
#include "framework/print_line.h"

namespace zb::transport {

namespace {
// Fronts this far apart, in microseconds, still make one set.
constexpr std::uint64_t kWindow = 1000;
// The longest the worker sleeps before it looks at the buffers (and at a stop) again.
constexpr std::chrono::milliseconds kWaitSlice(100);
}  // namespace

MergeBufferBase::~MergeBufferBase() = default;

ThreadMerge::ThreadMerge(NodeBase& node) : m_node(&node)
{
    node.setStartCallback([this] { return start(); });
    node.setStopCallback([this] { stop(); });
    node.setDeinitCallback([this] { deinit(); });
}

ThreadMerge::~ThreadMerge()
{
    // Destroying a joinable thread would end the process; a host that skipped stop gets it here.
    if (m_thread.joinable()) {
        m_running = false;
        trigger();
        m_thread.join();
    }
}

void ThreadMerge::add(const std::string& name, std::unique_ptr<MergeBufferBase> buffer)
{
    if (!buffer)
        throw std::invalid_argument("cannot add an empty merge buffer as " + name);
    remove(name);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffers[name] = std::move(buffer);
}

void ThreadMerge::adopt(const std::string& name, std::unique_ptr<MessageQueue> queue, detail::PortPair ports)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    queue->setEnabled(m_buffersEnabled);
    m_buffers[name] = std::move(queue);
    m_ports[name] = ports;
}

void ThreadMerge::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clearBuffers();
}

void ThreadMerge::remove(const std::string& name)
{
    detail::removePart(*m_node, m_mutex, m_buffers, m_ports, name);
}

std::uint64_t ThreadMerge::overflowDrops(const std::string& name) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ports.count(name) == 0)
        return 0;
    auto it = m_buffers.find(name);
    return it == m_buffers.end() ? 0 : static_cast<MessageQueue&>(*it->second).overflowDrops();
}

void ThreadMerge::arrive(const std::string& name, MessageQueue& queue, const std::shared_ptr<MessageBase>& message)
{
    MessageQueue::Arrival arrival = queue.push(message, false);
    if (arrival == MessageQueue::Arrival::Full) {
        // Making room drops the front, which the worker may have looked at and be about to
        // forward with the rest of its set; under the merge's mutex it is not.
        std::lock_guard<std::mutex> lock(m_mutex);
        arrival = queue.push(message, true);
    }
    if (arrival == MessageQueue::Arrival::QueuedDroppingOldest)
        printLine(std::cout, "ThreadMerge: queue full, dropping oldest frame on input " + name);
    if (arrival != MessageQueue::Arrival::Ignored)
        trigger();
}

bool ThreadMerge::start()
{
    if (m_thread.joinable())
        return true;  // one worker per node, however often start is called
    {
        // The worker does not exist yet, but host threads may be adding or removing buffers.
        std::lock_guard<std::mutex> lock(m_mutex);
        setBuffersEnabled(true);
    }
    m_running = true;
    m_thread = std::thread([this] { threadLoop(); });
    return true;
}

void ThreadMerge::stop()
{
    m_running = false;
    trigger();
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread();
    std::lock_guard<std::mutex> lock(m_mutex);
    setBuffersEnabled(false);
}

void ThreadMerge::deinit()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clearBuffers();
}

void ThreadMerge::clearBuffers()
{
    for (auto& [name, buffer] : m_buffers)
        buffer->clear();
}

void ThreadMerge::setBuffersEnabled(bool enabled)
{
    m_buffersEnabled = enabled;
    for (auto& [name, buffer] : m_buffers)
        buffer->setEnabled(enabled);
}

namespace {
// A failed buffer loses its front frame, the likeliest cause, so that the next look can succeed.
// A buffer that fails again while dropping has been reported already.
void recover(const std::string& name, MergeBufferBase& buffer, const std::exception& error)
{
    printLine(std::cout, "ThreadMerge: exception on input " + name + ": " + error.what());
    try {
        if (buffer.size() != 0)
            buffer.dropFront();
    } catch (const std::exception&) {
    }
}
}  // namespace

void ThreadMerge::forward()
{
    // The other buffers still forward their frames of the set, which keeps them in step.
    for (auto& [name, buffer] : m_buffers) {
        try {
            buffer->forward();
        } catch (const std::exception& e) {
            recover(name, *buffer, e);
        }
    }
}

bool ThreadMerge::ready()
{
    struct Front {
        const std::string* name;
        MergeBufferBase* buffer;
        std::int64_t timestamp;
    };
    std::vector<Front> fronts;
    fronts.reserve(m_buffers.size());
    for (auto& [name, buffer] : m_buffers) {
        m_asked = {&name, buffer.get()};
        if (buffer->size() == 0)
            return false;
        fronts.push_back({&name, buffer.get(), buffer->frontTimestamp()});
    }
    if (fronts.empty())
        return true;

    for (;;) {
        // Among equal timestamps the first one reached wins, so drops follow the traversal order.
        std::size_t smallest = 0;
        std::size_t largest = 0;
        for (std::size_t i = 1; i < fronts.size(); ++i) {
            if (fronts[i].timestamp < fronts[smallest].timestamp)
                smallest = i;
            if (fronts[i].timestamp > fronts[largest].timestamp)
                largest = i;
        }
        // In unsigned arithmetic the spread of any two timestamps is exact, however far apart.
        const std::uint64_t spread = static_cast<std::uint64_t>(fronts[largest].timestamp) -
                                     static_cast<std::uint64_t>(fronts[smallest].timestamp);
        if (spread <= kWindow)
            return true;
        m_asked = {fronts[smallest].name, fronts[smallest].buffer};

        Front& oldest = fronts[smallest];
        printLine(std::cout, "ThreadMerge: dropping frame on input " + *oldest.name);
        oldest.buffer->dropFront();
        if (oldest.buffer->size() == 0)
            return false;
        oldest.timestamp = oldest.buffer->frontTimestamp();
    }
}

// A check whose buffer failed counts as not ready: the worker waits, and a buffer that keeps
// failing is looked at once a wait rather than in a tight loop.
bool ThreadMerge::readyOrRecover()
{
    try {
        return ready();
    } catch (const std::exception& e) {
        recover(*m_asked.name, *m_asked.buffer, e);
        return false;
    }
}

void ThreadMerge::threadLoop()
{
    while (m_running) {
        // Read before looking: a frame that arrives during the look changes it, and the wait
        // below then ends at once.
        const std::uint64_t seen = m_wakeups;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Without buffers there is nothing to forward: wait in slices rather than spin.
            if (!m_buffers.empty() && readyOrRecover()) {
                forward();
                continue;  // a further set that is lined up already goes at once
            }
        }
        std::unique_lock<std::mutex> lock(m_wakeMutex);
        m_condition.wait_for(lock, kWaitSlice, [&] { return m_wakeups != seen || !m_running; });
    }
}

void ThreadMerge::trigger()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        ++m_wakeups;
    }
    m_condition.notify_all();
}

}  // namespace zb::transport
