/*
 * Tests the transform x' = R * x + t and the views of it: centre, rotation vector and 4 by 4
 * matrix. The centre c is the point that maps to zero, so setting it changes t, while setting R
 * keeps t and moves c. The order of the setters therefore matters.
 */
#include "calib/extrinsic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "platform/core/rodrigues.h"

namespace zb::calib {
namespace {

using M3 = types::Mat<double, 3, 3>;
using V3 = types::Mat<double, 3, 1>;
using M4 = types::Mat<double, 4, 4>;

void expectNear(const V3& actual, const V3& expected, double tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << what << " entry " << i;
    }
}

TEST(Extrinsic, DefaultIsTheIdentityTransform)
{
    const Extrinsic e;
    EXPECT_EQ(e.H(), M4::identity());
    EXPECT_EQ(e.c(), V3());
    EXPECT_EQ(e.rodrigues(), math::rodrigues<double>(M3::identity()));
}

TEST(Extrinsic, CentreAndTranslationAreTiedThroughTheRotation)
{
    Extrinsic e;
    e.setC(V3{100, 0, 0});
    EXPECT_EQ(e.t(), (V3{-100, 0, 0}));
    EXPECT_EQ(e.c(), (V3{100, 0, 0}));

    // A rotation that is not orthonormal: the centre still is the fixed point of the affine map.
    const V3 centre{12.5, -7.25, 1000.125};
    // The second matrix has determinant 25 and its transpose is not its inverse, so the centre
    // comes back only if a true inverse is used.
    for (const M3& R : {math::rodrigues<double>(V3{0.3, -0.2, 1.1}), M3{2, 1, 0, 0, 3, 1, 1, 0, 4}}) {
        e.setRotMat(R);
        e.setC(centre);
        expectNear(e.c(), centre, 1e-9, "centre");
    }

    // t stays, so changing the rotation afterwards moves the centre.
    const V3 t = e.t();
    e.setRotMat(M3::identity());
    EXPECT_EQ(e.t(), t);
    EXPECT_EQ(e.c(), -t);
}

TEST(Extrinsic, SingularRotationGivesZeroCentre)
{
    Extrinsic e;
    e.setT(V3{1, 2, 3});
    // In the second matrix one row is twice another, so like the zero matrix it has no inverse.
    // The centre then reads as zero, not as infinity or NaN, although t is (1, 2, 3).
    for (const M3& R : {M3(), M3{1, 2, 3, 2, 4, 6, 0, 0, 1}}) {
        e.setRotMat(R);
        EXPECT_EQ(e.c(), V3());
    }
}

TEST(Extrinsic, HomogeneousTransformIgnoresTheLastRowOnInput)
{
    const M4 h{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 1, 2, 3, 4};
    Extrinsic e;
    e.setH(h);
    EXPECT_EQ(e.rotMat(), (M3{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(e.t(), (V3{10, 20, 30}));
    EXPECT_EQ(e.H(), (M4{1, 2, 3, 10, 4, 5, 6, 20, 7, 8, 9, 30, 0, 0, 0, 1}));
}

TEST(Extrinsic, RotationVectorGoesThroughTheFrameworkConversion)
{
    const V3 v{0.3, -0.2, 1.1};
    Extrinsic e;
    e.setT(V3{1, 2, 3});
    e.setRodrigues(v);
    EXPECT_EQ(e.rotMat(), math::rodrigues<double>(v));
    EXPECT_EQ(e.t(), (V3{1, 2, 3}));
    // The same vector can come back because its length, about 1.16, is below pi; a turn by more
    // than pi is also described by a shorter vector.
    expectNear(e.rodrigues(), v, 1e-12, "rotation vector");
}

TEST(Extrinsic, EqualityAndMoves)
{
    Extrinsic a;
    a.setRodrigues(V3{0.1, 0.2, 0.3});
    a.setT(V3{1, 2, 3});

    Extrinsic b = a;
    EXPECT_EQ(a, b);
    // A change of 1e-10 in one entry is enough, as the comparison has no tolerance.
    b.setT(V3{1, 2, 3.0000000001});
    EXPECT_NE(a, b);

    Extrinsic nan = a;
    nan.setT(V3{std::numeric_limits<double>::quiet_NaN(), 0, 0});
    EXPECT_NE(nan, nan);

    const Extrinsic before = a;
    const Extrinsic moved(std::move(a));
    EXPECT_EQ(moved, before);
    EXPECT_EQ(a, before);  // moving copies

    Extrinsic assigned;
    assigned = before;
    EXPECT_EQ(assigned, before);
}

}  // namespace
}  // namespace zb::calib
