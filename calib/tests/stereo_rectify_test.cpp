/*
 * Runs stereoRectify on pairs of cameras built from a rotation and a centre, and checks what it
 * writes. A regular pair must come out with one common rotation, whose rows are the axes of both
 * cameras in world coordinates, and with its centres where they were. Further tests pass the
 * inputs as outputs and take pairs whose geometry leaves no such rotation.
 */
#include "calib/stereo_rectify.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zb::calib {
namespace {

using Vec3 = types::Mat<double, 3, 1>;
using Mat3 = types::Mat<double, 3, 3>;

Extrinsic camera(const Vec3& rotationVector, const Vec3& centre)
{
    Extrinsic e;
    e.setRodrigues(rotationVector);
    e.setC(centre);
    return e;
}

// Looking along −Z, exactly.
Extrinsic turnedAround(const Vec3& centre)
{
    Extrinsic e;
    // A half turn about y, given as a matrix because sin(π) in double is about 1.2e-16: through a
    // rotation vector the opposite axes might not sum to exactly zero.
    e.setRotMat(Mat3{-1, 0, 0, 0, 1, 0, 0, 0, -1});
    e.setC(centre);
    return e;
}

Vec3 row(const Mat3& m, int i)
{
    return Vec3{m(i, 0), m(i, 1), m(i, 2)};
}

double dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void expectNear(const Vec3& a, const Vec3& b, double tolerance)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], tolerance) << "component " << i;
    }
}

TEST(StereoRectify, AlignedPairKeepsIdentityAndCentres)
{
    const Extrinsic a;
    const Extrinsic b = camera(Vec3{}, Vec3{60, 0, 0});
    Extrinsic ra;
    Extrinsic rb;
    stereoRectify(a, b, ra, rb);
    EXPECT_EQ(ra.rotMat(), Mat3::identity());
    EXPECT_EQ(rb.rotMat(), Mat3::identity());
    EXPECT_EQ(ra.t(), (Vec3{0, 0, 0}));
    EXPECT_EQ(rb.t(), (Vec3{-60, 0, 0}));
}

struct PairCase {
    const char* name;
    Vec3 rotationA;
    Vec3 centreA;
    Vec3 rotationB;
    Vec3 centreB;
};

TEST(StereoRectify, CommonOrthonormalRotationAlongTheBaseline)
{
    // In the toed-in pair the yaws of 0.2 and −0.2 cancel: the optical axes sum to (0, 0, 1.96),
    // so the expected rotation is the identity. The vertical baseline makes x (0, 1, 0) while z
    // stays (0, 0, 1), so y is (−1, 0, 0).
    const PairCase cases[] = {
        {"toed in", Vec3{0, 0.2, 0}, Vec3{0, 0, 0}, Vec3{0, -0.2, 0}, Vec3{60, 0, 0}},
        {"rolled and raised", Vec3{0.05, 0.1, 0.3}, Vec3{-10, 5, 2}, Vec3{-0.02, -0.1, 0.25}, Vec3{50, 8, -4}},
        {"vertical baseline", Vec3{0.1, 0, 0}, Vec3{0, 0, 0}, Vec3{-0.1, 0, 0}, Vec3{0, 80, 0}},
    };
    for (const PairCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Extrinsic a = camera(c.rotationA, c.centreA);
        const Extrinsic b = camera(c.rotationB, c.centreB);
        Extrinsic ra;
        Extrinsic rb;
        stereoRectify(a, b, ra, rb);
        const Mat3 r = ra.rotMat();
        EXPECT_EQ(rb.rotMat(), r);

        // Orthonormal and right-handed.
        const Mat3 rrt = r * r.transpose();
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(rrt(i, j), i == j ? 1.0 : 0.0, 1e-12);
            }
        }
        const Vec3 x = row(r, 0);
        const Vec3 y = row(r, 1);
        const Vec3 z = row(r, 2);
        // A mirror image has orthonormal rows too; (x × y)·z is 1 for a rotation but −1 for a
        // reflection.
        EXPECT_NEAR(dot(Vec3{x[1] * y[2] - x[2] * y[1], x[2] * y[0] - x[0] * y[2], x[0] * y[1] - x[1] * y[0]}, z), 1.0,
                    1e-12);

        // First axis along the baseline from a to b; centres kept.
        const Vec3 baseline = c.centreB - c.centreA;
        const double length = std::sqrt(dot(baseline, baseline));
        expectNear(x, baseline * (1.0 / length), 1e-12);
        expectNear(ra.c(), c.centreA, 1e-9);
        expectNear(rb.c(), c.centreB, 1e-9);

        // The optical axis is the mean axis with its baseline part taken out.
        const Vec3 mean = row(a.rotMat(), 2) + row(b.rotMat(), 2);
        // x has length 1, so x * dot(mean, x) is the whole part along the baseline. The sum can
        // stand for the mean, as its factor of two drops out in the scaling below.
        const Vec3 inPlane = mean - x * dot(mean, x);
        expectNear(z, inPlane * (1.0 / std::sqrt(dot(inPlane, inPlane))), 1e-12);
    }
}

TEST(StereoRectify, OutputsMayBeTheInputs)
{
    const Extrinsic a0 = camera(Vec3{0.05, 0.1, 0.3}, Vec3{-10, 5, 2});
    const Extrinsic b0 = camera(Vec3{-0.02, -0.1, 0.25}, Vec3{50, 8, -4});
    Extrinsic ra;
    Extrinsic rb;
    stereoRectify(a0, b0, ra, rb);

    Extrinsic a = a0;
    Extrinsic b = b0;
    // Holds only if nothing still needed from a or b is overwritten by the first output written.
    stereoRectify(a, b, a, b);
    EXPECT_EQ(a, ra);
    EXPECT_EQ(b, rb);
}

// Coincident centres give no baseline, so no row survives. Opposite axes sum to zero, and a
// baseline along the axis leaves nothing of (0, 0, 2) once its part along x is removed; both keep
// x and lose y and z.
TEST(StereoRectify, DegeneratePairsAreNotReported)
{
    struct Case {
        const char* name;
        Extrinsic a;
        Extrinsic b;
        // Which rows of R come out zero.
        bool zeroX;
        bool zeroYZ;
    } const cases[] = {
        {"coincident centres", camera(Vec3{}, Vec3{5, 5, 5}), camera(Vec3{}, Vec3{5, 5, 5}), true, true},
        {"opposite axes", camera(Vec3{}, Vec3{0, 0, 0}), turnedAround(Vec3{60, 0, 0}), false, true},
        {"baseline along the axis", camera(Vec3{}, Vec3{0, 0, 0}), camera(Vec3{}, Vec3{0, 0, 100}), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Extrinsic ra;
        Extrinsic rb;
        stereoRectify(c.a, c.b, ra, rb);
        const Mat3 r = ra.rotMat();
        for (int i = 0; i < 3; ++i) {
            const bool zero = i == 0 ? c.zeroX : c.zeroYZ;
            const Vec3 v = row(r, i);
            if (zero) {
                EXPECT_LT(std::sqrt(dot(v, v)), 1e-15) << "row " << i;
            } else {
                EXPECT_NEAR(std::sqrt(dot(v, v)), 1.0, 1e-12) << "row " << i;
            }
        }
        // The centre cannot be recovered from a rotation with zero rows, so the check is on t =
        // −R·c, which needs no inverse.
        expectNear(rb.t(), -(r * c.b.c()), 1e-9);
    }
}

}  // namespace
}  // namespace zb::calib
