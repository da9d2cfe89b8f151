#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/rodrigues.h"

namespace {

using Vec = zb::types::Mat<double, 3, 1>;
using Rot = zb::types::Mat<double, 3, 3>;

TEST(RodriguesTest, VectorToMatrixAndBack)
{
    const double pi = std::acos(-1.0);
    struct Case {
        Vec vector;
        Rot matrix;
    };
    const Case cases[] = {
        {Vec{0, 0, 0}, Rot::identity()},
        {Vec{0, 0, pi / 2}, Rot{0, -1, 0, 1, 0, 0, 0, 0, 1}},
        {Vec{pi / 2, 0, 0}, Rot{1, 0, 0, 0, 0, -1, 0, 1, 0}},
        {Vec{0, pi, 0}, Rot{-1, 0, 0, 0, 1, 0, 0, 0, -1}},
    };
    for (const Case& c : cases) {
        const Rot r = zb::math::rodrigues(c.vector);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(r[k], c.matrix[k], 1e-12) << "element " << k;
        const Vec v = zb::math::rodrigues(r);
        const Rot again = zb::math::rodrigues(v);
        for (int k = 0; k < 9; ++k)
            EXPECT_NEAR(again[k], c.matrix[k], 1e-9) << "element " << k;
    }
    const Vec small{0.1, -0.2, 0.3};
    const Vec back = zb::math::rodrigues(zb::math::rodrigues(small));
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(back[k], small[k], 1e-14);
}

}  // namespace
