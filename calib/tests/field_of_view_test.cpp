/*
 * Sets image size and thetaMax on an Intrinsic and compares both field-of-view estimates with
 * exact degrees, then checks that a NaN thetaMax comes out as NaN.
 */
#include "calib/field_of_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zb::calib {
namespace {

TEST(FieldOfView, MultiplesOfTenAboveTwiceThetaMax)
{
    const double halfPi = Intrinsic::kPi / 2;
    // The longer side gets twice thetaMax and the shorter its share by length, each raised to the
    // next multiple of ten strictly above: 45 degrees at 1280x720 gives 90, so 100, and 90 * 720 /
    // 1280 = 50.6, so 60.
    struct Case {
        const char* name;
        double thetaMax;
        std::size_t width;
        std::size_t height;
        double h;
        double v;
    } const cases[] = {
        {"square, 90 degrees", halfPi, 1024, 1024, 190, 190},
        {"square, just below 90", std::nextafter(halfPi, 0.0), 1024, 1024, 180, 180},
        {"twice as high", halfPi, 1024, 2048, 100, 190},
        {"twice as wide", halfPi, 2048, 1024, 190, 100},
        {"45 degrees, 16:9", halfPi / 2, 1280, 720, 100, 60},
        {"no size", halfPi, 0, 0, 190, 190},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Intrinsic intrinsic;
        intrinsic.setImageWidth(c.width);
        intrinsic.setImageHeight(c.height);
        intrinsic.setThetaMax(c.thetaMax);
        EXPECT_EQ(estimateHFov(intrinsic), c.h);
        EXPECT_EQ(estimateVFov(intrinsic), c.v);
    }
}

TEST(FieldOfView, NanThetaMaxGivesNan)
{
    Intrinsic intrinsic;
    intrinsic.setThetaMax(std::numeric_limits<double>::quiet_NaN());
    EXPECT_TRUE(std::isnan(estimateHFov(intrinsic)));
    EXPECT_TRUE(std::isnan(estimateVFov(intrinsic)));
}

}  // namespace
}  // namespace zb::calib
