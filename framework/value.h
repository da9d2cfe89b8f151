#pragma once
// A property's typed value: it holds no copy of the setting but reads and writes it through the
// node body's getter and setter, converts it to and from text, and carries two change signals.
// get and set take no lock; a body that is used from several threads guards its own members.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include "framework/signal.h"
#include "framework/type_name.h"
#include "framework/value_base.h"
#include "platform/core/value_text.h"

namespace zb {

namespace detail {

template <typename T>
constexpr bool isNumber = std::is_arithmetic_v<T> && !std::is_same_v<T, bool>;

// "%f": fixed notation, six decimals, NaN and infinities as the C library prints them.
inline std::string fixedText(double value)
{
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

template <typename T>
std::string valueText(const T& value)
{
    if constexpr (std::is_floating_point_v<T>) {
        return fixedText(static_cast<double>(value));
    } else if constexpr (std::is_integral_v<T>) {
        return std::to_string(static_cast<long long>(value));
    } else {
        return zb::toString<T>(value);
    }
}

// Reads the number at the start of the text as the standard extraction does: leading blanks
// skipped, the rest ignored, 0 when there is no number. Bytes are read as the wider integers
// do and then limited to their range, so "200" is a uint8 200 and "300" a uint8 255.
template <typename T>
T valueFromText(const std::string& text)
{
    if constexpr (std::is_arithmetic_v<T>) {
        std::istringstream in(text);
        if constexpr (std::is_integral_v<T> && sizeof(T) == 1 && !std::is_same_v<T, bool>) {
            long wide = 0;
            in >> wide;
            if (wide < std::numeric_limits<T>::lowest())
                return std::numeric_limits<T>::lowest();
            if (wide > std::numeric_limits<T>::max())
                return std::numeric_limits<T>::max();
            return static_cast<T>(wide);
        } else {
            T value{};
            in >> value;
            return value;
        }
    } else {
        return zb::fromString<T>(text);
    }
}

}  // namespace detail

template <typename T>
class Value : public ValueBase {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    Value(Getter getter, Setter setter) : m_getter(std::move(getter)), m_setter(std::move(setter)) {}
    ~Value() override = default;

    int valueType() const override { return Plain; }
    std::string typeName() const override { return zb::typeName<T>(); }
    std::string toString() const override { return detail::valueText<T>(get()); }
    void fromString(const std::string& text) override { set(detail::valueFromText<T>(text)); }

    Connection onValueAboutToChange(const std::function<void()>& f) override { return m_aboutToChange.connect(f); }
    void notifyAboutToChange() override { m_aboutToChange.notify(); }
    Connection onValueChanged(const std::function<void()>& f) override { return m_changed.connect(f); }
    void notifyChanged() override { m_changed.notify(); }

    // Calls the setter only when the value differs from the current one; a NaN always differs.
    virtual void set(const T& value)
    {
        if (m_getter() == value)
            return;
        m_setter(value);
    }
    virtual T get() const { return m_getter(); }

private:
    Getter m_getter;
    Setter m_setter;
    Signal m_aboutToChange;
    Signal m_changed;
};

// A number with limits and a step. set first clamps to [min, max], then, when the step is not
// 0, snaps to the grid min + k·step: integers down (the remainder dropped), floating-point
// values to the nearest grid point, halves upward, which may lie up to half a step above max.
// A NaN passes unchanged. The limits start as the whole range of T and the step as 0.
template <typename T>
class NumberValue : public Value<T> {
    static_assert(detail::isNumber<T>, "NumberValue holds an arithmetic type other than bool");

public:
    using typename Value<T>::Getter;
    using typename Value<T>::Setter;

    NumberValue(Getter getter, Setter setter) : Value<T>(std::move(getter), std::move(setter)) {}

    int valueType() const override { return Number; }

    void set(const T& value) override
    {
        T v = value;
        if (v < m_min)
            v = m_min;
        if (m_max < v)
            v = m_max;
        if constexpr (std::is_integral_v<T>) {
            if (m_step != 0) {
                // Wide enough for every difference of two 32-bit values.
                const long long offset = static_cast<long long>(v) - static_cast<long long>(m_min);
                v = static_cast<T>(static_cast<long long>(m_min) + offset / m_step * m_step);
            }
        } else {
            if (!(m_step == 0)) {
                const T q = (v - m_min) / m_step;
                v = static_cast<T>(static_cast<double>(m_min) +
                                   std::floor(static_cast<double>(q) + 0.5) * static_cast<double>(m_step));
            }
        }
        Value<T>::set(v);
    }

    T min() const { return m_min; }
    T max() const { return m_max; }
    T step() const { return m_step; }
    // For host programs that narrow what a user may pick; the node bodies keep the defaults.
    void setMin(T min) { m_min = min; }
    void setMax(T max) { m_max = max; }
    void setStep(T step) { m_step = step; }

private:
    T m_min = std::numeric_limits<T>::lowest();
    T m_max = std::numeric_limits<T>::max();
    T m_step = 0;
};

}  // namespace zb
