#pragma once
// A named node setting with a label and a description, owning its typed value; and the
// functions with which a body creates its properties on its node (which owns them).
#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <type_traits>

#include "framework/enum_value.h"
#include "framework/value.h"
#include "platform/core/node_base.h"
#include "platform/core/property_base.h"

namespace zb {

class Property : public PropertyBase {
public:
    explicit Property(std::unique_ptr<ValueBase> value) : m_value(std::move(value)) {}
    ~Property() override = default;

    const ValueBase* value() const override { return m_value.get(); }
    ValueBase* value() override { return m_value.get(); }
    std::string description() const override { return m_description; }
    void setDescription(const std::string& description) override { m_description = description; }
    std::string label() const override { return m_label; }
    void setLabel(const std::string& label) override { m_label = label; }

private:
    std::unique_ptr<ValueBase> m_value;
    std::string m_label;
    std::string m_description;
};

namespace detail {

// `name` is the property's, for the report of a watcher that throws (guardedNotice).
template <typename T>
class MemberValue : public Value<T> {
public:
    MemberValue(T& member, const std::string& name)
        : Value<T>([&member] { return member; },
                   [this, &member, name](const T& v) {
                       guardedNotice(name, [this] { this->notifyAboutToChange(); });
                       member = v;
                       guardedNotice(name, [this] { this->notifyChanged(); });
                   })
    {
    }
};

// The same over an atomic member, for settings that another thread reads while they change.
template <typename T>
class AtomicMemberValue : public Value<T> {
public:
    AtomicMemberValue(std::atomic<T>& member, const std::string& name)
        : Value<T>([&member] { return member.load(); },
                   [this, &member, name](const T& v) {
                       guardedNotice(name, [this] { this->notifyAboutToChange(); });
                       member.store(v);
                       guardedNotice(name, [this] { this->notifyChanged(); });
                   })
    {
    }
};

inline Property* addProperty(NodeBase& node, const std::string& name, std::unique_ptr<ValueBase> value)
{
    auto* property = new Property(std::move(value));
    node.addProperty(name, std::unique_ptr<PropertyBase>(property));
    return property;
}
}  // namespace detail

// A property over a getter and a setter: a NumberValue<T> for numbers, a Value<T> otherwise.
template <typename T, typename Getter, typename Setter>
Property* createProperty(NodeBase& node, const std::string& name, Getter getter, Setter setter)
{
    std::function<T()> get(std::move(getter));
    std::function<void(const T&)> set(std::move(setter));
    if constexpr (detail::isNumber<T>) {
        return detail::addProperty(node, name, std::make_unique<NumberValue<T>>(std::move(get), std::move(set)));
    } else {
        return detail::addProperty(node, name, std::make_unique<Value<T>>(std::move(get), std::move(set)));
    }
}

// A property bound to a member of the body: setting it announces the change, assigns the
// member, then reports the change; a watcher that throws is reported and the change goes on.
template <typename T>
Property* createProperty(NodeBase& node, const std::string& name, T& member)
{
    return detail::addProperty(node, name, std::make_unique<detail::MemberValue<T>>(member, name));
}

template <typename T>
Property* createProperty(NodeBase& node, const std::string& name, std::atomic<T>& member)
{
    return detail::addProperty(node, name, std::make_unique<detail::AtomicMemberValue<T>>(member, name));
}

template <typename E>
Property* createEnumProperty(NodeBase& node, const std::string& name, std::function<E()> getter,
                             std::function<void(const E&)> setter, std::map<int, std::string> names)
{
    return detail::addProperty(node, name,
                               std::make_unique<EnumValue>(std::move(getter), std::move(setter), std::move(names)));
}

}  // namespace zb
