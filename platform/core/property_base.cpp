/*
 * Relays a property's change notices to the signals of its value, and brackets a change made
 * elsewhere with a guarded notice on either side. The bracket follows the notifier's lifetime, so
 * the setting has to be altered while that object exists.
 */
#include "platform/core/property_base.h"

#include <iostream>

#include "platform/core/value_base.h"

namespace zb {

PropertyBase::PropertyBase() = default;
PropertyBase::~PropertyBase() = default;

Connection PropertyBase::onValueAboutToChange(const std::function<void()>& f)
{
    return value()->onValueAboutToChange(f);
}

void PropertyBase::notifyAboutToChange()
{
    value()->notifyAboutToChange();
}

Connection PropertyBase::onValueChanged(const std::function<void()>& f)
{
    return value()->onValueChanged(f);
}

void PropertyBase::notifyChanged()
{
    value()->notifyChanged();
}

void reportFailedNotice(const std::string& property, const char* what) noexcept
{
    // Building the message can itself throw, for instance when memory runs out, and an exception
    // leaving a noexcept function would end the process.
    try {
        std::cout << ("Property " + property + ": Exception occured in change notification: " +
                      (what != nullptr ? what : "unknown exception") + '\n')
                  << std::flush;
    } catch (...) {
        // Nowhere left to report to; the change goes on regardless.
    }
}

ScopedPropertyChangedNotifier::ScopedPropertyChangedNotifier(PropertyBase* property) : m_property(property)
{
    // A null property turns both notices off.
    if (m_property)
        guardedNotice(m_property->name(), [this] { m_property->notifyAboutToChange(); });
}

ScopedPropertyChangedNotifier::~ScopedPropertyChangedNotifier()
{
    if (m_property)
        guardedNotice(m_property->name(), [this] { m_property->notifyChanged(); });
}

}  // namespace zb
