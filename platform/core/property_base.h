#pragma once
#include <functional>
#include <string>

#include "platform/core/object.h"
#include "platform/core/signal.h"
#include "platform/core/value_base.h"

namespace zb {

// A named node setting. The notifications go to the value's signals, so watchers connect to
// the property or to its value alike.
class ZB_CORE_API PropertyBase : public Object {
public:
    PropertyBase();
    ~PropertyBase() override;

    virtual const ValueBase* value() const = 0;
    virtual ValueBase* value() = 0;
    virtual std::string description() const = 0;
    virtual void setDescription(const std::string& description) = 0;
    virtual std::string label() const = 0;
    virtual void setLabel(const std::string& label) = 0;

    virtual Connection onValueAboutToChange(const std::function<void()>& f);
    virtual void notifyAboutToChange();
    virtual Connection onValueChanged(const std::function<void()>& f);
    virtual void notifyChanged();
};

// Announces a change of a property's setting that a body makes behind the property's back:
// made before the body changes its member (about to change), destroyed after (changed).
class ZB_CORE_API ScopedPropertyChangedNotifier {
public:
    explicit ScopedPropertyChangedNotifier(PropertyBase* property);
    ~ScopedPropertyChangedNotifier();
    ScopedPropertyChangedNotifier(const ScopedPropertyChangedNotifier&) = delete;
    ScopedPropertyChangedNotifier& operator=(const ScopedPropertyChangedNotifier&) = delete;

private:
    PropertyBase* m_property;
};

}  // namespace zb
