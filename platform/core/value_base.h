#pragma once
#include <functional>
#include <string>

#include "platform/core/signal.h"

namespace zb {

// The kind of a property's value, as valueType() reports it.
enum ValueType { Plain = 0, Number = 1, Enum = 2 };

// The typed value behind a property: it reads and writes the setting through the node body's
// getter and setter, converts it to and from text and carries the two change signals.
class ValueBase {
public:
    virtual ~ValueBase() = default;
    virtual int valueType() const = 0;
    virtual std::string typeName() const = 0;
    virtual std::string toString() const = 0;
    virtual void fromString(const std::string& text) = 0;
    virtual Connection onValueAboutToChange(const std::function<void()>& f) = 0;
    virtual void notifyAboutToChange() = 0;
    virtual Connection onValueChanged(const std::function<void()>& f) = 0;
    virtual void notifyChanged() = 0;
};

}  // namespace zb
