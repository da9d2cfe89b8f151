#pragma once
// The one place that names the signal library behind property change notifications.
// Boost.Signals2 is thread-safe (each signal has its own mutex) but slow to compile, so only its
// light connection header is seen here; the signal itself lives in the core library's source.
#include <functional>
#include <memory>

#include <boost/signals2/connection.hpp>

#include "platform/core/export.h"

namespace zb {

// Returned by every connect; disconnect() through it, or keep a ScopedConnection.
using Connection = boost::signals2::connection;
using ScopedConnection = boost::signals2::scoped_connection;

// A signal without arguments. Connected functions run on the emitting thread, in the order of
// connection, before notify returns.
class ZB_CORE_API Signal {
public:
    Signal();
    ~Signal();
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    Connection connect(const std::function<void()>& slot);
    void notify();
    std::size_t connectionCount() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zb
