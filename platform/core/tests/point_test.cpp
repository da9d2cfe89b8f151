/*
 * Pins the memory layout of the point types, at compile time for size and triviality and at run
 * time for field order.
 */
#include "platform/core/point.h"

#include <gtest/gtest.h>

#include <cstring>
#include <type_traits>

namespace {

using namespace zb::types;

// Point clouds and look-up tables are copied as raw memory and read field by field in this order.
static_assert(std::is_trivially_copyable<Point3d<float>>::value, "");
// A trivial default constructor leaves the fields uninitialised, so code must set them before
// reading.
static_assert(std::is_trivially_default_constructible<Point2d<double>>::value, "");
static_assert(sizeof(Point3d<float>) == 3 * sizeof(float), "no padding between points of a cloud");
static_assert(sizeof(Spherical<double>) == 3 * sizeof(double), "");

TEST(PointTest, FieldsAreInDeclaredOrder)
{
    const float raw[3] = {1.0f, 2.0f, 3.0f};
    Point3d<float> p;
    // Copying raw bytes into the object is defined because the type is trivially copyable.
    std::memcpy(&p, raw, sizeof(p));
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);

    // Positional initialisers follow declaration order, so swapping two fields in the type would
    // fail here.
    const Spherical<double> s{0.1, 0.2, 0.3};
    EXPECT_EQ(s.phi, 0.1);
    EXPECT_EQ(s.theta, 0.2);
    EXPECT_EQ(s.r, 0.3);
    const Polar<float> q{0.5f, 2.0f};
    EXPECT_EQ(q.phi, 0.5f);
    EXPECT_EQ(q.r, 2.0f);
    const Point2d<int> pixel{4, 7};
    EXPECT_EQ(pixel.x, 4);
    EXPECT_EQ(pixel.y, 7);
}

}  // namespace
