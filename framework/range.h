#pragma once

#include <stdexcept>

namespace zb {
namespace types {

// Two ends of a range of values. Construction takes the ends as given; only the setters refuse a
// minimum above the maximum, so that a property bound to them reports the error to whoever sets
// it. Equal ends are a valid (empty-width) range, and a NaN end is never refused because it
// compares neither greater nor less.
template <typename T>
class Range {
public:
    Range() : m_min(), m_max() {}
    Range(T min, T max) : m_min(min), m_max(max) {}

    T min() const { return m_min; }
    T max() const { return m_max; }

    void setMin(T v)
    {
        if (v > m_max) {
            throw std::range_error("Min must be less than max.");
        }
        m_min = v;
    }

    void setMax(T v)
    {
        if (v < m_min) {
            throw std::range_error("Min must be less than max.");
        }
        m_max = v;
    }

private:
    T m_min;
    T m_max;
};

}  // namespace types
}  // namespace zb
