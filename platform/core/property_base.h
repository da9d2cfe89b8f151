#pragma once
#include <exception>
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

// Writes "Property <name>: Exception occured in change notification: <what>" on standard output,
// in one write; a null `what` stands for an exception outside the standard family. Never throws.
ZB_CORE_API void reportFailedNotice(const std::string& property, const char* what) noexcept;

// Runs `notice`, a change notice of the property named `property`. A watcher that throws is
// reported (above) and the change goes on, as an input goes on after a failing callback: a
// watcher can neither undo a change nor end the process from a destructor that announces one.
template <typename Notice>
void guardedNotice(const std::string& property, Notice&& notice) noexcept
{
    try {
        notice();
    } catch (const std::exception& e) {
        reportFailedNotice(property, e.what());
    } catch (...) {
        reportFailedNotice(property, nullptr);
    }
}

// Announces a change of a property's setting that a body makes behind the property's back:
// made before the body changes its member (about to change), destroyed after (changed). Both
// notices are guarded (guardedNotice).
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
