#include "transport/thread_merge.h"

#include <chrono>
#include <cstdint>
#include <exception>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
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
    m_mutex.refuseInside("ThreadMerge", "add", name);
    if (!buffer)
        throw std::invalid_argument("cannot add an empty merge buffer as " + name);
    std::lock_guard<std::mutex> changing(m_changeMutex);
    removeHeld(name);
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    m_buffers[name] = std::move(buffer);
}

void ThreadMerge::adopt(const std::string& name, std::unique_ptr<MessageQueue> queue, detail::PortPair ports)
{
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    queue->setEnabled(m_buffersEnabled);
    m_buffers[name] = std::move(queue);
    m_ports[name] = ports;
}

void ThreadMerge::reset()
{
    m_mutex.refuseInside("ThreadMerge", "reset");
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    clearBuffers();
}

void ThreadMerge::remove(const std::string& name)
{
    m_mutex.refuseInside("ThreadMerge", "remove", name);
    std::lock_guard<std::mutex> changing(m_changeMutex);
    removeHeld(name);
}

void ThreadMerge::removeHeld(const std::string& name)
{
    detail::removePart(*m_node, m_mutex, m_buffers, m_ports, name);
}

std::uint64_t ThreadMerge::overflowDrops(const std::string& name) const
{
    m_mutex.refuseInside("ThreadMerge", "count the drops of", name);
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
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
        std::lock_guard<detail::BodyMutex> lock(m_mutex);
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
        std::lock_guard<detail::BodyMutex> lock(m_mutex);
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
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
    setBuffersEnabled(false);
}

void ThreadMerge::deinit()
{
    std::lock_guard<detail::BodyMutex> lock(m_mutex);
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
// Runs `f`; gives the text of what it threw, "unknown exception" for what is not a
// std::exception, or nothing when it returned.
template <typename F>
std::optional<std::string> failureOf(F&& f)
{
    try {
        f();
        return std::nullopt;
    } catch (const std::exception& e) {
        return std::string(e.what());
    } catch (...) {
        return std::string("unknown exception");
    }
}

void report(const std::string& name, const std::string& what)
{
    printLine(std::cout, "ThreadMerge: exception on input " + name + ": " + what);
}
}  // namespace

void ThreadMerge::forward()
{
    // The other buffers still forward their frames of the set, which keeps them in step. A frame
    // that failed is dropped only if the buffer still holds it in front, so that a buffer that
    // had taken it out loses no second frame. A buffer that fails again meanwhile has been
    // reported already.
    for (const Front& front : m_set) {
        if (auto failure = failureOf([&] { front.buffer->forward(); })) {
            report(*front.name, *failure);
            failureOf([&] {
                if (front.buffer->size() != 0 && front.buffer->frontTimestamp() == front.timestamp)
                    front.buffer->dropFront();
            });
        }
    }
}

// Every call that can fail is made after m_asked names the buffer it is made on.
bool ThreadMerge::ready()
{
    std::vector<Front>& fronts = m_set;
    fronts.clear();
    for (auto& [name, buffer] : m_buffers) {
        m_asked = {&name, buffer.get(), 0};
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
        m_asked = fronts[smallest];

        Front& oldest = fronts[smallest];
        printLine(std::cout, "ThreadMerge: dropping frame on input " + *oldest.name);
        oldest.buffer->dropFront();
        if (oldest.buffer->size() == 0)
            return false;
        oldest.timestamp = oldest.buffer->frontTimestamp();
    }
}

// A check whose buffer failed counts as not ready: the worker waits, and a buffer that keeps
// failing is looked at once a wait rather than in a tight loop. The failed buffer loses its front
// frame, the likeliest cause, so that the next look can succeed.
bool ThreadMerge::readyOrRecover()
{
    bool lined = false;
    auto failure = failureOf([&] { lined = ready(); });
    if (!failure)
        return lined;
    report(*m_asked.name, *failure);
    MergeBufferBase& buffer = *m_asked.buffer;
    failureOf([&] {
        if (buffer.size() != 0)
            buffer.dropFront();
    });
    return false;
}

bool ThreadMerge::forwardLinedUpSet()
{
    bool forwarded = false;
    auto failure = failureOf([&] {
        std::lock_guard<detail::BodyMutex> lock(m_mutex);
        // Without buffers there is nothing to forward: wait in slices rather than spin.
        if (m_buffers.empty() || !readyOrRecover())
            return;
        forward();
        forwarded = true;
    });
    if (failure)
        printLine(std::cout, "ThreadMerge: exception on the worker: " + *failure);
    return forwarded;
}

void ThreadMerge::threadLoop()
{
    while (m_running) {
        // Read before looking: a frame that arrives during the look changes it, and the wait
        // below then ends at once.
        const std::uint64_t seen = m_triggers;
        if (forwardLinedUpSet())
            continue;  // a further set that is lined up already goes at once
        // Only a broken lock can fail here; the next pass looks again.
        failureOf([&] {
            std::unique_lock<std::mutex> lock(m_wakeMutex);
            if (m_condition.wait_for(lock, kWaitSlice, [&] { return m_triggers != seen || !m_running; }))
                ++m_wakeups;
        });
    }
}

void ThreadMerge::trigger()
{
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        ++m_triggers;
    }
    m_condition.notify_all();
}

}  // namespace zb::transport
