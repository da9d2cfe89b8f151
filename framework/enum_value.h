#pragma once
// An enumeration setting: a number with a display name for each allowed value. Its text is the
// name; a text that is no name (names compare byte for byte, case counts) changes nothing.
#include <map>
#include <stdexcept>
#include <string>

#include "framework/value.h"

namespace zb {

class EnumValue : public Value<int> {
public:
    template <typename E>
    EnumValue(std::function<E()> getter, std::function<void(const E&)> setter, std::map<int, std::string> names)
        : Value<int>([getter] { return static_cast<int>(getter()); },
                     [setter](const int& value) { setter(static_cast<E>(value)); }),
          m_names(std::move(names))
    {
    }

    int valueType() const override { return Enum; }

    // Throws std::out_of_range "invalid map<K, T> key" for a number without a name.
    std::string toString() const override
    {
        auto it = m_names.find(get());
        if (it == m_names.end())
            throw std::out_of_range("invalid map<K, T> key");
        return it->second;
    }

    void fromString(const std::string& text) override
    {
        for (const auto& [key, name] : m_names) {
            if (name == text) {
                set(key);
                return;
            }
        }
    }

    const std::map<int, std::string>& names() const { return m_names; }

private:
    std::map<int, std::string> m_names;
};

}  // namespace zb
