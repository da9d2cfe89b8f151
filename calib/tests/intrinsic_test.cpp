/*
 * Pins down how Intrinsic derives its pixel parameters from image size and fields of view, and how
 * it copies, moves and compares. The constructor cases fix the formulas: the centre is (size - 1)
 * / 2, the focal length (size - 1) / field of view, and thetaMax half the horizontal field. The
 * later cases change one object step by step, so the order of their setter calls matters. Exactly
 * representable results are compared with EXPECT_EQ, while quotients that round use
 * EXPECT_DOUBLE_EQ.
 */
#include "calib/intrinsic.h"

#include <gtest/gtest.h>

#include <boost/variant/get.hpp>

#include <cmath>
#include <limits>
#include <utility>

namespace zb::calib {
namespace {

constexpr double kPi = 3.141592653589793;

TEST(Intrinsic, DefaultIsEquiangular1024SquareWith180DegreeFields)
{
    const Intrinsic in;
    // Must stop the test on failure, since boost::get by reference throws when the variant holds
    // another model.
    ASSERT_EQ(in.projectionModel().type(), ProjectionModelType::Equiangular);
    EXPECT_EQ(boost::get<EquiangularProjection>(in.projectionModel().variant()).k(), 1.0);
    EXPECT_EQ(in.imageWidth(), 1024u);
    EXPECT_EQ(in.imageHeight(), 1024u);
    EXPECT_EQ(in.cx(), 511.5);
    EXPECT_EQ(in.cy(), 511.5);
    EXPECT_DOUBLE_EQ(in.fx(), 1023.0 / kPi);
    EXPECT_DOUBLE_EQ(in.fy(), 1023.0 / kPi);
    EXPECT_EQ(in.skew(), 0.0);
    EXPECT_EQ(in.thetaMax(), kPi / 2);
}

TEST(Intrinsic, FieldsOfViewSpanTheImage)
{
    // With the default coefficients rho = theta, so the field of view maps linearly to pixels.
    const Intrinsic in(ProjectionModelType::GenericRadialSymmetric, 640, 480, 2.0, 1.5);
    EXPECT_EQ(in.projectionModel().type(), ProjectionModelType::GenericRadialSymmetric);
    EXPECT_EQ(in.cx(), 319.5);
    // 639 / 2.0 gives 319.5, which equals cx only because the horizontal field is 2 radians.
    EXPECT_DOUBLE_EQ(in.fx(), 319.5);
    EXPECT_EQ(in.cy(), 239.5);
    EXPECT_DOUBLE_EQ(in.fy(), 479.0 / 1.5);
    EXPECT_EQ(in.thetaMax(), 1.0);
}

TEST(Intrinsic, ZeroWidthWrapsInTheSizeType)
{
    const Intrinsic in(ProjectionModelType::Equiangular, 0, 480, 2.0, 1.5);
    // 0 - 1 wraps to 2^64 - 1, which rounds to 2^64 as a double, and half of that is 2^63.
    EXPECT_EQ(in.cx(), std::ldexp(1.0, 63));
    EXPECT_EQ(in.cy(), 239.5);
}

TEST(Intrinsic, SettersDoNotRecomputeAndVFovLeavesThetaMax)
{
    Intrinsic in(ProjectionModelType::Equiangular, 1024, 1024, kPi, kPi);
    const double fx = in.fx();
    // Only the stored width changes here; fx and cx keep the values for 1024 until a field of view
    // is set.
    in.setImageWidth(2000);
    EXPECT_EQ(in.fx(), fx);
    EXPECT_EQ(in.cx(), 511.5);
    in.setHFov(kPi);
    // setHFov picks up the new width: (2000 - 1) / 2 = 999.5.
    EXPECT_EQ(in.cx(), 999.5);
    in.setVFov(kPi / 2);
    // thetaMax still holds half of the horizontal field, pi / 2; taking it from the vertical one
    // would give pi / 4.
    EXPECT_EQ(in.thetaMax(), kPi / 2);
}

TEST(Intrinsic, MoveLeavesEquiangularModelAndZerosBehind)
{
    Intrinsic a(ProjectionModelType::GenericAsymmetric, 640, 480, 2.0, 1.5);
    a.setSkew(0.25);
    // Copied before the move, because a no longer holds these values afterwards.
    const Intrinsic before = a;

    const Intrinsic b(std::move(a));
    EXPECT_EQ(b, before);
    ASSERT_EQ(a.projectionModel().type(), ProjectionModelType::Equiangular);
    EXPECT_EQ(boost::get<EquiangularProjection>(a.projectionModel().variant()).k(), 1.0);
    EXPECT_EQ(a.imageWidth(), 0u);
    EXPECT_EQ(a.imageHeight(), 0u);
    for (double value : {a.fx(), a.fy(), a.cx(), a.cy(), a.skew(), a.thetaMax()}) {
        EXPECT_EQ(value, 0.0);
    }
}

TEST(Intrinsic, AssignmentTakesEveryFieldAndTheModelType)
{
    // Starts as Equiangular, so the assignment has to switch the variant to another model type.
    Intrinsic a;
    const Intrinsic b(ProjectionModelType::Perspective, 320, 200, 1.0, 0.8);
    a = b;
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.projectionModel().type(), ProjectionModelType::Perspective);
}

TEST(Intrinsic, EqualityComparesEveryFieldExactly)
{
    const Intrinsic base(ProjectionModelType::Equiangular, 640, 480, 2.0, 1.5);
    EXPECT_EQ(base, Intrinsic(ProjectionModelType::Equiangular, 640, 480, 2.0, 1.5));

    struct Case {
        const char* name;
        void (*change)(Intrinsic&);
    };
    // Each entry alters one value of a fresh copy. A step of 1e-9 is far above the spacing of
    // doubles near these values, so it survives rounding, yet a tolerant comparison could miss it.
    const Case cases[] = {
        {"model", [](Intrinsic& in) { in.setProjectionModel(ProjectionModel(ProjectionModelType::Perspective)); }},
        {"model parameter",
         [](Intrinsic& in) { boost::get<EquiangularProjection>(in.projectionModel().variant()).setK(2.0); }},
        {"width", [](Intrinsic& in) { in.setImageWidth(641); }},
        {"height", [](Intrinsic& in) { in.setImageHeight(481); }},
        {"fx", [](Intrinsic& in) { in.setFx(in.fx() + 1e-9); }},
        {"fy", [](Intrinsic& in) { in.setFy(in.fy() + 1e-9); }},
        {"cx", [](Intrinsic& in) { in.setCx(in.cx() + 1e-9); }},
        {"cy", [](Intrinsic& in) { in.setCy(in.cy() + 1e-9); }},
        {"skew", [](Intrinsic& in) { in.setSkew(1e-9); }},
        {"thetaMax", [](Intrinsic& in) { in.setThetaMax(in.thetaMax() + 1e-9); }},
    };
    for (const Case& c : cases) {
        Intrinsic changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.name;
        // EXPECT_NE goes through operator!=, so operator== is checked separately.
        EXPECT_FALSE(changed == base) << c.name;
    }

    Intrinsic nan = base;
    nan.setSkew(std::numeric_limits<double>::quiet_NaN());
    // NaN differs from itself, so an object holding one is unequal even to itself.
    EXPECT_NE(nan, nan);
}

}  // namespace
}  // namespace zb::calib
