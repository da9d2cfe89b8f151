#pragma once
// The lock of a transport body, which knows the thread that holds it.
//
// The bodies call out while they hold it (a stage or a merge buffer forwards, a map is sent), so a
// receiver on that thread that calls back into the same body would wait for itself for ever. The
// body asks first and refuses such a call with std::logic_error instead.
#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace zb::transport::detail {

class BodyMutex {
public:
    void lock()
    {
        m_mutex.lock();
        m_holder.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }
    void unlock()
    {
        m_holder.store(std::thread::id(), std::memory_order_relaxed);
        m_mutex.unlock();
    }
    // Only a thread that holds the lock stores its own id here, and it clears it before it lets
    // go, so whatever a relaxed read gives another thread is never that thread's id.
    bool heldByThisThread() const { return m_holder.load(std::memory_order_relaxed) == std::this_thread::get_id(); }

    // Throws "<body>: cannot <operation> from inside its own delivery" when the calling thread
    // holds the lock.
    void refuseInside(const char* body, const char* operation, const std::string& name = std::string()) const
    {
        if (heldByThisThread()) {
            throw std::logic_error(std::string(body) + ": cannot " + operation + (name.empty() ? "" : " ") + name +
                                   " from inside its own delivery");
        }
    }

private:
    std::mutex m_mutex;
    std::atomic<std::thread::id> m_holder{};
};

}  // namespace zb::transport::detail
