/*
 * Tests the mapping from a destination pixel and a distance to the source pixel that shows the
 * same point. The pixel becomes a ray from the destination centre, the distance picks a point on
 * it, and the source's extrinsic, projection model and intrinsic values turn that point into a
 * pixel. Expected values come from identities (one camera on both sides, a shared centre, distance
 * zero) or from formulas written out in the tests.
 */
#include "calib/camera_model_converter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace zb::calib {
namespace {

using types::Mat;
using types::Point2d;
using Vec3 = Mat<double, 3, 1>;

struct ModelCase {
    const char* name;
    ProjectionModelType type;
    double hFov;
    double vFov;
};

// Models whose projection inverts their reprojection over the image.
const ModelCase kModels[] = {
    {"EpipolarEquidistant", ProjectionModelType::EpipolarEquidistant, 3.0, 2.5},
    {"Equiangular", ProjectionModelType::Equiangular, Intrinsic::kPi, Intrinsic::kPi},
    {"GenericRadialSymmetric", ProjectionModelType::GenericRadialSymmetric, 3.0, 2.5},
    {"Perspective", ProjectionModelType::Perspective, 1.6, 1.2},
    {"Equirectangular", ProjectionModelType::Equirectangular, 3.0, 1.5},
};

Camera camera(ProjectionModelType type, double hFov, double vFov, const Vec3& rotation, const Vec3& centre)
{
    Camera c;
    Intrinsic intrinsic(type, 640, 480, hFov, vFov);
    // A non-zero skew makes x depend on the row as well: a projected point (u, v) lands at x = cx
    // + fx * u + 0.5 * v, so a dropped skew term shows up where a test works out x.
    intrinsic.setSkew(0.5);
    c.setIntrinsic(intrinsic);
    c.extrinsic().setRodrigues(rotation);
    // The centre goes in after the rotation, because it is turned into t = -R * c with the
    // rotation of that moment. In the other order the later rotation would keep t and move the
    // centre away from the value asked for.
    c.extrinsic().setC(centre);
    return c;
}

// All four lie inside the 640 by 480 image and are exact in float too, so the float checks start
// from the same pixels as the double ones.
const Point2d<double> kPixels[] = {{320.0, 240.0}, {100.25, 60.5}, {590.0, 410.75}, {12.0, 470.0}};

TEST(CameraModelConverter, SameCameraGivesThePixelBack)
{
    for (const ModelCase& m : kModels) {
        SCOPED_TRACE(m.name);
        const Camera c = camera(m.type, m.hFov, m.vFov, Vec3{0.1, -0.2, 0.05}, Vec3{30, -20, 100});
        CameraModelConverter converter(c, c);
        for (const Point2d<double>& p : kPixels) {
            // With one camera on both sides, the point found on the ray projects back along that
            // same ray, so the distance must cancel out: the answer is p at 1 as at 4000.
            for (double distance : {1.0, 750.0, 4000.0}) {
                SCOPED_TRACE(std::to_string(p.x) + ", " + std::to_string(p.y) + " at " + std::to_string(distance));
                const Point2d<double> d = converter.convert(p, distance);
                EXPECT_NEAR(d.x, p.x, 1e-7);
                EXPECT_NEAR(d.y, p.y, 1e-7);
                const Point2d<float> f = converter.convert(Point2d<float>{float(p.x), float(p.y)}, float(distance));
                EXPECT_NEAR(f.x, p.x, 0.05);
                EXPECT_NEAR(f.y, p.y, 0.05);
            }
        }
    }
}

TEST(CameraModelConverter, PinholePairMatchesTheGeometry)
{
    // Destination at the origin looking along +Z; source 60 mm to the right, turned by 0.1 rad
    // about the y axis. The expected pixel is worked out by hand with the pinhole relations.
    const Camera destination = camera(ProjectionModelType::Perspective, 1.6, 1.2, Vec3{}, Vec3{});
    const Camera source = camera(ProjectionModelType::Perspective, 1.4, 1.1, Vec3{0, 0.1, 0}, Vec3{60, 0, 0});
    CameraModelConverter converter(source, destination);
    const Intrinsic& di = destination.intrinsic();
    const Intrinsic& si = source.intrinsic();
    for (const Point2d<double>& p : kPixels) {
        const double distance = 1500.0;
        // yn comes first because the skew term needs it: x = cx + fx * xn + skew * yn is solved
        // for xn.
        const double yn = (p.y - di.cy()) / di.fy();
        const double xn = (p.x - di.skew() * yn - di.cx()) / di.fx();
        // The distance runs along the ray, not along z, so the direction (xn, yn, 1) is divided by
        // its length n. For xn = 0.75 and yn = 0, n is 1.25 and the point lies at x = 900, z =
        // 1200, before the 60 of the source centre comes off x.
        const double n = std::sqrt(xn * xn + yn * yn + 1.0);
        const double wx = distance * xn / n - 60.0;
        const double wy = distance * yn / n;
        const double wz = distance / n;
        // Rotation by a about y: x' = cos a·x + sin a·z, z' = −sin a·x + cos a·z.
        const double sx = std::cos(0.1) * wx + std::sin(0.1) * wz;
        const double sz = -std::sin(0.1) * wx + std::cos(0.1) * wz;
        const double u = sx / sz;
        const double v = wy / sz;
        const Point2d<double> got = converter.convert(p, distance);
        EXPECT_NEAR(got.x, si.cx() + si.fx() * u + si.skew() * v, 1e-9) << p.x << ", " << p.y;
        EXPECT_NEAR(got.y, si.cy() + si.fy() * v, 1e-9) << p.x << ", " << p.y;
    }
}

TEST(CameraModelConverter, DistanceMattersOnlyBetweenDifferentCentres)
{
    const Camera destination = camera(ProjectionModelType::Equiangular, 3.0, 2.5, Vec3{0, 0.3, 0}, Vec3{10, 0, 0});
    // The two sources differ in the x of their centres alone: 10 is the destination's own, 70
    // leaves a baseline of 60.
    const Camera sameCentre =
        camera(ProjectionModelType::GenericRadialSymmetric, 2.8, 2.2, Vec3{0, -0.2, 0.1}, Vec3{10, 0, 0});
    const Camera otherCentre =
        camera(ProjectionModelType::GenericRadialSymmetric, 2.8, 2.2, Vec3{0, -0.2, 0.1}, Vec3{70, 0, 0});
    CameraModelConverter same(sameCentre, destination);
    CameraModelConverter other(otherCentre, destination);
    for (const Point2d<double>& p : kPixels) {
        // Seen from the shared centre, the points at 300 and 6000 lie on one ray, so the source
        // pixel stays put up to rounding even though rotation and model differ.
        const Point2d<double> near = same.convert(p, 300.0);
        const Point2d<double> far = same.convert(p, 6000.0);
        EXPECT_NEAR(near.x, far.x, 1e-7);
        EXPECT_NEAR(near.y, far.y, 1e-7);
        const Point2d<float> nearF = same.convert(Point2d<float>{float(p.x), float(p.y)}, 300.0f);
        const Point2d<float> farF = same.convert(Point2d<float>{float(p.x), float(p.y)}, 6000.0f);
        EXPECT_NEAR(nearF.x, farF.x, 0.05);
        EXPECT_NEAR(nearF.y, farF.y, 0.05);

        const Point2d<double> nearOther = other.convert(p, 300.0);
        const Point2d<double> farOther = other.convert(p, 6000.0);
        EXPECT_GT(std::abs(nearOther.x - farOther.x), 1.0);
    }
}

TEST(CameraModelConverter, DistanceZeroGivesWhereTheSourceSeesTheDestinationCentre)
{
    const Camera destination = camera(ProjectionModelType::Equiangular, 3.0, 2.5, Vec3{0, 0.3, 0}, Vec3{-40, 5, 0});
    const Camera source = camera(ProjectionModelType::Perspective, 1.6, 1.2, Vec3{0.05, -0.1, 0}, Vec3{60, 0, -200});
    CameraModelConverter converter(source, destination);

    // At distance zero the point is the destination centre itself, whatever the pixel, and R * c +
    // t brings it into the source frame. The offset between the centres is (-100, 5, 200) before
    // the rotation and still has a positive z after it, as the perspective model needs.
    const Vec3 s = source.extrinsic().rotMat() * destination.extrinsic().c() + source.extrinsic().t();
    const Point2d<double> uv =
        projectWith(source.intrinsic().projectionModel(), types::Point3d<double>{s[0], s[1], s[2]});
    const Intrinsic& si = source.intrinsic();
    for (const Point2d<double>& p : kPixels) {
        const Point2d<double> got = converter.convert(p, 0.0);
        EXPECT_NEAR(got.x, si.cx() + si.fx() * uv.x + si.skew() * uv.y, 1e-9);
        EXPECT_NEAR(got.y, si.cy() + si.fy() * uv.y, 1e-9);
    }
}

TEST(CameraModelConverter, FloatOverloadStaysCloseToDouble)
{
    const Camera destination =
        camera(ProjectionModelType::GenericRadialSymmetric, 3.0, 2.5, Vec3{0, 0.3, 0}, Vec3{-40, 5, 0});
    const Camera source =
        camera(ProjectionModelType::EpipolarEquidistant, 3.0, 2.5, Vec3{0.05, -0.1, 0}, Vec3{60, 0, 0});
    CameraModelConverter converter(source, destination);
    for (const Point2d<double>& p : kPixels) {
        const Point2d<double> d = converter.convert(p, 2000.0);
        const Point2d<float> f = converter.convert(Point2d<float>{float(p.x), float(p.y)}, 2000.0f);
        EXPECT_NEAR(f.x, d.x, 0.05);
        EXPECT_NEAR(f.y, d.y, 0.05);
    }
}

TEST(CameraModelConverter, CamerasAreHeldByValue)
{
    const Camera a = camera(ProjectionModelType::Perspective, 1.6, 1.2, Vec3{}, Vec3{});
    const Camera b = camera(ProjectionModelType::Equiangular, 3.0, 2.5, Vec3{}, Vec3{60, 0, 0});
    CameraModelConverter converter;
    EXPECT_EQ(converter.source(), Camera());
    EXPECT_EQ(converter.destination(), Camera());
    converter.setSource(a);
    converter.setDestination(b);
    EXPECT_EQ(converter.source(), a);
    EXPECT_EQ(converter.destination(), b);

    CameraModelConverter copy(converter);
    // The non-const source() gives access to the converter's own camera, so this edit changes the
    // converter. That the copy still equals a shows that it holds separate cameras.
    converter.source().extrinsic().setC(Vec3{1, 2, 3});
    EXPECT_EQ(copy.source(), a);
    CameraModelConverter assigned;
    assigned = copy;
    EXPECT_EQ(assigned.source(), a);
    EXPECT_EQ(assigned.destination(), b);
}

}  // namespace
}  // namespace zb::calib
