#include "platform/core/property_base.h"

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

ScopedPropertyChangedNotifier::ScopedPropertyChangedNotifier(PropertyBase* property) : m_property(property)
{
    if (m_property)
        m_property->notifyAboutToChange();
}

ScopedPropertyChangedNotifier::~ScopedPropertyChangedNotifier()
{
    if (m_property)
        m_property->notifyChanged();
}

}  // namespace zb
