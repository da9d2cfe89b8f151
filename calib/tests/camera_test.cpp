/*
 * Tests how a camera combines its intrinsic and extrinsic parts through defaults, equality,
 * copying and moving. Two cameras are equal only when both parts are, so a difference in either
 * one alone must show. sampleCamera() supplies a camera with both parts set.
 */
#include "calib/camera.h"

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <utility>

namespace zb::calib {
namespace {

Camera sampleCamera()
{
    Camera camera;
    camera.setIntrinsic(Intrinsic(ProjectionModelType::GenericRadialSymmetric, 640, 480, 2.0, 1.5));
    Extrinsic e;
    e.setRodrigues(types::Mat<double, 3, 1>{0, 0.1, 0});
    e.setC(types::Mat<double, 3, 1>{60, 0, 0});
    camera.setExtrinsic(e);
    return camera;
}

TEST(Camera, DefaultPartsAndEquality)
{
    const Camera a;
    EXPECT_EQ(a.intrinsic(), Intrinsic());
    EXPECT_EQ(a.extrinsic(), Extrinsic());
    EXPECT_EQ(a, Camera());

    Camera b;
    Intrinsic wider;
    wider.setImageWidth(2048);
    b.setIntrinsic(wider);
    EXPECT_NE(a, b);

    Camera c;
    c.extrinsic().setT(types::Mat<double, 3, 1>{0, 0, 1});
    EXPECT_NE(a, c);
}

TEST(Camera, MoveTakesTheIntrinsicAndCopiesTheExtrinsic)
{
    Camera a = sampleCamera();
    const Camera before = a;

    const Camera b(std::move(a));
    EXPECT_EQ(b, before);
    EXPECT_EQ(a.extrinsic(), before.extrinsic());
    // The assertion guards the boost::get below, which throws when the variant holds another type.
    // The intrinsic left behind by the move reads as Equiangular with k 1, and with zero width and
    // fx.
    ASSERT_EQ(a.intrinsic().projectionModel().type(), ProjectionModelType::Equiangular);
    EXPECT_EQ(boost::get<EquiangularProjection>(a.intrinsic().projectionModel().variant()).k(), 1.0);
    EXPECT_EQ(a.intrinsic().imageWidth(), 0u);
    EXPECT_EQ(a.intrinsic().fx(), 0.0);
}

TEST(Camera, AssignmentTakesBothParts)
{
    const Camera source = sampleCamera();
    Camera target;
    target = source;
    EXPECT_EQ(target, source);
    EXPECT_EQ(target.intrinsic().projectionModel().type(), ProjectionModelType::GenericRadialSymmetric);
}

}  // namespace
}  // namespace zb::calib
