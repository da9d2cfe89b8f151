/*
 * Checks the type names that ports compare, and the messages that carry such payloads. The names
 * are compared as exact text, blanks included. The message tests cover copying of the payload,
 * access through the base class and shared ownership of bundled messages.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "framework/mat.h"
#include "framework/message.h"
#include "framework/point.h"
#include "framework/type_name.h"

namespace {

using namespace zb::types;

TEST(TypeNameTest, EveryPayloadOfTheKit)
{
    // A type without a naming rule stops this table from compiling, as the general template is
    // declared but not defined. Nested names are built from the inside out: uint16, then
    // vector<uint16>, then vector<vector<uint16>>.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {zb::typeName<Matrix<std::int8_t, 1>>(), "zb::types::Matrix<int8, 1>"},
        {zb::typeName<Matrix<std::uint8_t, 1>>(), "zb::types::Matrix<uint8, 1>"},
        {zb::typeName<Matrix<std::int16_t, 1>>(), "zb::types::Matrix<int16, 1>"},
        {zb::typeName<Matrix<std::uint16_t, 1>>(), "zb::types::Matrix<uint16, 1>"},
        {zb::typeName<Matrix<std::int32_t, 1>>(), "zb::types::Matrix<int32, 1>"},
        {zb::typeName<Matrix<float, 1>>(), "zb::types::Matrix<float, 1>"},
        {zb::typeName<Matrix<double, 1>>(), "zb::types::Matrix<double, 1>"},
        {zb::typeName<Matrix<std::uint8_t, 3>>(), "zb::types::Matrix<uint8, 3>"},
        {zb::typeName<Matrix<Point3d<float>, 1>>(), "zb::types::Matrix<zb::types::Point3d<float>, 1>"},
        {zb::typeName<std::vector<Point2d<float>>>(), "vector<zb::types::Point2d<float>>"},
        {zb::typeName<std::vector<Pose>>(), "vector<zb::types::Pose>"},
        {zb::typeName<Mat<double, 4, 4>>(), "zb::types::Mat<double, 4, 4>"},
        {zb::typeName<std::array<double, 4>>(), "array<double, 4>"},
        {zb::typeName<zb::calib::Camera>(), "zb::calib::Camera"},
        {zb::typeName<zb::MessageMap>(), "zb::MessageMap"},
        {zb::typeName<Point2d<double>>(), "zb::types::Point2d<double>"},
        {zb::typeName<std::vector<std::vector<std::uint16_t>>>(), "vector<vector<uint16>>"},
    };
    for (const auto& [actual, expected] : cases)
        EXPECT_EQ(actual, expected);
}

TEST(MessageTest, CreateCopiesPayloadAndStampsTime)
{
    std::vector<int> data{1, 2, 3};
    auto message = zb::Message<std::vector<std::int32_t>>::create(-42, data);
    // Changes the source after creation; the message must still hold 1.
    data[0] = 9;
    EXPECT_EQ(message->m_data[0], 1);
    EXPECT_EQ(message->timestamp(), -42);
    std::shared_ptr<zb::MessageBase> base = message;
    EXPECT_EQ(base->typeName(), "vector<int32>");
    // Set through the base pointer and read from the derived message, so both must use the same
    // field.
    base->setTimestamp(7);
    EXPECT_EQ(message->m_timestamp, 7);
}

TEST(MessageTest, MessageMapKeepsItsMessagesAlive)
{
    std::weak_ptr<zb::MessageBase> inner;
    std::shared_ptr<zb::Message<zb::MessageMap>> bundle;
    {
        auto a = zb::Message<std::int32_t>::create(1, 5);
        // A weak pointer watches the message without keeping it alive.
        inner = a;
        bundle = zb::Message<zb::MessageMap>::create(1, zb::MessageMap{{"a", a}});
    }
    // The local pointer is gone, so the map inside the bundle is the remaining owner.
    EXPECT_FALSE(inner.expired());
    // Dropping the bundle destroys its map and with it the inner message.
    bundle.reset();
    EXPECT_TRUE(inner.expired());
}

}  // namespace
