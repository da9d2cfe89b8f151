#pragma once
// Private to the core library: the shared record through which outputs reach an input.
#include <condition_variable>
#include <mutex>

namespace zb {
class InputBase;
namespace detail {

struct InputLink {
    explicit InputLink(InputBase* in) : input(in) {}

    // Counts a delivery in and gives the input to deliver to; null once the input is detached.
    InputBase* enter()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (input != nullptr)
            ++active;
        return input;
    }
    void leave()
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (--active == 0)
            idle.notify_all();
    }
    void close()
    {
        std::unique_lock<std::mutex> lock(mutex);
        input = nullptr;
        idle.wait(lock, [this] { return active == 0; });
    }
    bool closed()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return input == nullptr;
    }

    std::mutex mutex;
    std::condition_variable idle;
    InputBase* input;
    int active = 0;
};

}  // namespace detail
}  // namespace zb
