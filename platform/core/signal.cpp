/*
 * Wraps a Boost.Signals2 signal that is created together with its owner and receives each
 * forwarded call.
 */
#include "platform/core/signal.h"

#include <boost/signals2/signal.hpp>

namespace zb {

struct Signal::Impl {
    boost::signals2::signal<void()> signal;
};

Signal::Signal() : m_impl(std::make_unique<Impl>()) {}
// Defined where Impl is complete, which unique_ptr needs in order to delete it.
Signal::~Signal() = default;

Connection Signal::connect(const std::function<void()>& slot)
{
    return m_impl->signal.connect(slot);
}

void Signal::notify()
{
    m_impl->signal();
}

std::size_t Signal::connectionCount() const
{
    return m_impl->signal.num_slots();
}

}  // namespace zb
