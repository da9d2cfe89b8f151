#pragma once
// Text form of property values that the framework itself converts.
#include <string>

namespace zb {

template <typename T>
std::string toString(const T& value);
template <typename T>
T fromString(const std::string& text);

// A string is its own text.
template <>
inline std::string toString<std::string>(const std::string& value)
{
    return value;
}
template <>
inline std::string fromString<std::string>(const std::string& text)
{
    return text;
}

}  // namespace zb
