#pragma once
// Type-name strings: the text by which an input recognises a payload. Every library builds it
// by the same rule and inputs compare it byte for byte, so a single differing character (a blank
// included) means two ports cannot talk. The rule: element names as in the table below;
// composites as "Name<" + arguments joined by ", " + ">", without namespace for the standard
// containers and without blanks next to the angle brackets.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zb {

class MessageBase;
namespace types {
template <typename T>
struct Point2d;
template <typename T>
struct Point3d;
template <typename T, int R, int C>
class Mat;
template <typename T, int C>
class Matrix;
struct Pose;
}  // namespace types
namespace calib {
class Camera;
}

// One message per input name, sent as one payload.
using MessageMap = std::map<std::string, std::shared_ptr<MessageBase>>;

template <typename T>
struct TypeName;  // no rule for T: a payload type the kit does not know

template <typename T>
std::string typeName()
{
    return TypeName<T>::get();
}

#define ZB_TYPE_NAME(TYPE, TEXT)                                                                                       \
    template <>                                                                                                        \
    struct TypeName<TYPE> {                                                                                            \
        static std::string get() { return TEXT; }                                                                      \
    };

ZB_TYPE_NAME(std::int8_t, "int8")
ZB_TYPE_NAME(std::uint8_t, "uint8")
ZB_TYPE_NAME(std::int16_t, "int16")
ZB_TYPE_NAME(std::uint16_t, "uint16")
ZB_TYPE_NAME(std::int32_t, "int32")
ZB_TYPE_NAME(float, "float")
ZB_TYPE_NAME(double, "double")
ZB_TYPE_NAME(bool, "bool")
ZB_TYPE_NAME(std::string, "string")
ZB_TYPE_NAME(types::Pose, "zb::types::Pose")
ZB_TYPE_NAME(calib::Camera, "zb::calib::Camera")
ZB_TYPE_NAME(MessageMap, "zb::MessageMap")
#undef ZB_TYPE_NAME

template <typename E>
struct TypeName<types::Point2d<E>> {
    static std::string get() { return "zb::types::Point2d<" + typeName<E>() + ">"; }
};
template <typename E>
struct TypeName<types::Point3d<E>> {
    static std::string get() { return "zb::types::Point3d<" + typeName<E>() + ">"; }
};
template <typename E, int R, int C>
struct TypeName<types::Mat<E, R, C>> {
    static std::string get()
    {
        return "zb::types::Mat<" + typeName<E>() + ", " + std::to_string(R) + ", " + std::to_string(C) + ">";
    }
};
template <typename E, int C>
struct TypeName<types::Matrix<E, C>> {
    static std::string get() { return "zb::types::Matrix<" + typeName<E>() + ", " + std::to_string(C) + ">"; }
};
template <typename E, std::size_t N>
struct TypeName<std::array<E, N>> {
    static std::string get() { return "array<" + typeName<E>() + ", " + std::to_string(N) + ">"; }
};
template <typename E>
struct TypeName<std::vector<E>> {
    static std::string get() { return "vector<" + typeName<E>() + ">"; }
};

}  // namespace zb
