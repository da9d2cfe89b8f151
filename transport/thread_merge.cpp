#include "transport/thread_merge.h"

#include <chrono>
#include <cstdint>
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
    std::lock_guard<std::mutex> lock(m_mutex);
    m_buffers[name] = std::move(buffer);
}

void ThreadMerge::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    clearBuffers();
}

void ThreadMerge::remove(const std::string& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_buffers.find(name);
    if (it == m_buffers.end())
        return;
    std::unique_ptr<MergeBufferBase> doomed = std::move(it->second);
    m_buffers.erase(it);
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
    for (auto& [name, buffer] : m_buffers)
        buffer->setEnabled(enabled);
}

void ThreadMerge::forward()
{
    for (auto& [name, buffer] : m_buffers)
        buffer->forward();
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

        Front& oldest = fronts[smallest];
        printLine(std::cout, "ThreadMerge: dropping frame on input " + *oldest.name);
        oldest.buffer->dropFront();
        if (oldest.buffer->size() == 0)
            return false;
        oldest.timestamp = oldest.buffer->frontTimestamp();
    }
}

void ThreadMerge::threadLoop()
{
    while (m_running) {
        std::unique_lock<std::mutex> lock(m_mutex);
        // Without buffers there is nothing to forward: wait in slices rather than spin on the mutex.
        while (m_buffers.empty() || !ready()) {
            m_condition.wait_for(lock, kWaitSlice);
            if (!m_running)
                return;
        }
        forward();
    }
}

void ThreadMerge::trigger()
{
    m_condition.notify_all();
}

}  // namespace zb::transport

ZB_REGISTER_NODE("ThreadMerge", zb::transport::ThreadMerge)
