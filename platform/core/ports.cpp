#include <stdexcept>

#include "platform/core/input_base.h"
#include "platform/core/input_link.h"
#include "platform/core/message_base.h"
#include "platform/core/object.h"
#include "platform/core/output_base.h"

namespace zb {

Object::~Object() = default;
MessageBase::~MessageBase() = default;

InputBase::InputBase() : m_link(std::make_shared<detail::InputLink>(this)) {}

InputBase::~InputBase()
{
    detach();
}

void InputBase::detach()
{
    m_link->close();
}

// The marks of one thread form a chain through its stack, innermost first: nested deliveries
// (a callback that sends on) stack up, and no heap or lock is needed.
const InputBase::DeliveryMark*& InputBase::DeliveryMark::innermost()
{
    thread_local const DeliveryMark* mark = nullptr;
    return mark;
}

InputBase::DeliveryMark::DeliveryMark(const InputBase& input) : m_input(&input), m_outer(innermost())
{
    innermost() = this;
}

InputBase::DeliveryMark::~DeliveryMark()
{
    innermost() = m_outer;
}

bool InputBase::isDeliveringOnThisThread() const
{
    for (const DeliveryMark* mark = DeliveryMark::innermost(); mark != nullptr; mark = mark->m_outer) {
        if (mark->m_input == this)
            return true;
    }
    return false;
}

OutputBase::OutputBase() : m_links(std::make_shared<const Links>()) {}

OutputBase::~OutputBase() = default;

void OutputBase::connect(InputBase& input)
{
    if (input.typeName() != typeName()) {
        throw std::invalid_argument("cannot connect output " + name() + " (" + typeName() + ") to input " +
                                    input.name() + " (" + input.typeName() + ")");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    auto links = std::make_shared<Links>();
    for (const auto& link : *m_links) {
        if (link == input.m_link)
            return;
        if (!link->closed())
            links->push_back(link);
    }
    links->push_back(input.m_link);
    m_links = std::move(links);
}

void OutputBase::disconnect(InputBase& input)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto links = std::make_shared<Links>();
    for (const auto& link : *m_links) {
        if (link != input.m_link && !link->closed())
            links->push_back(link);
    }
    m_links = std::move(links);
}

bool OutputBase::isConnected(const InputBase& input) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const auto& link : *m_links) {
        if (link == input.m_link)
            return !link->closed();
    }
    return false;
}

std::size_t OutputBase::connectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t count = 0;
    for (const auto& link : *m_links)
        count += link->closed() ? 0 : 1;
    return count;
}

void OutputBase::send(const std::shared_ptr<MessageBase>& message)
{
    std::shared_ptr<const Links> links;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        links = m_links;
    }
    std::exception_ptr first;
    for (const auto& link : *links) {
        InputBase* input = link->enter();
        if (input == nullptr)
            continue;
        try {
            const InputBase::DeliveryMark mark(*input);
            input->receive(message);
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
        link->leave();
    }
    if (first)
        std::rethrow_exception(first);
}

}  // namespace zb
