#include "calib/estimate_plane.h"

#include "framework/node.h"
#include "testing/node_rig.h"
#include "testing/stream_capture.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace zb::calib {
namespace {

using types::Point2d;
using types::Point3d;
using Cloud = EstimatePlane::PointCloud;
using Points = EstimatePlane::PlanePoints;
using Params = EstimatePlane::PlaneParams;
using Transform = EstimatePlane::PlaneTransform;

const std::string kExceptionLine = "Input planepoints: Exception occured in callback function: ";

// A plane-estimation node, rebuilt, with a sink on each output.
struct Rig : zb::testing::BodyRig<EstimatePlane> {
    Rig()
    {
        body().rebuild();
        params();
        transforms();
    }
    zb::testing::Received<Params>& params() { return sink<Params>("planeParams"); }
    zb::testing::Received<Transform>& transforms() { return sink<Transform>("planeTransform"); }
};

void sendCloud(Rig& rig, const Cloud& cloud, std::int64_t timestamp = 0)
{
    rig.send("pointcloud", timestamp, cloud);
}
void sendPoints(Rig& rig, const Points& points, std::int64_t timestamp = 0)
{
    rig.send("planepoints", timestamp, points);
}

// A cloud of rows × cols points, point (r, c) on the plane z = a·x + b·y + z0 with x = 100·c and
// y = 100·r: wide enough against the 200 mm inlier band that outliers cannot be fitted in.
Cloud inclinedCloud(std::size_t rows, std::size_t cols, double a, double b, double z0)
{
    Cloud cloud(rows, cols);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            const double x = 100.0 * c;
            const double y = 100.0 * r;
            cloud(r, c) = Point3d<float>{float(x), float(y), float(a * x + b * y + z0)};
        }
    }
    return cloud;
}

// Fractions hitting the centres of a spread of pixels.
Points spread(std::size_t rows, std::size_t cols, std::size_t step)
{
    Points points;
    for (std::size_t r = 0; r < rows; r += step) {
        for (std::size_t c = 0; c < cols; c += step) {
            points.push_back(Point2d<float>{(c + 0.5f) / cols, (r + 0.5f) / rows});
        }
    }
    return points;
}

// R orthonormal, R·(0, 0, 1) = n, t = d·n, last row (0, 0, 0, 1).
void expectTransformOf(const Transform& h, const Params& p, double tolerance)
{
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            double dotij = 0;
            for (int k = 0; k < 3; ++k) {
                dotij += h(i, k) * h(j, k);
            }
            EXPECT_NEAR(dotij, i == j ? 1.0 : 0.0, tolerance) << i << ", " << j;
        }
        EXPECT_NEAR(h(i, 2), p[i], tolerance) << "third column, row " << i;
        EXPECT_NEAR(h(i, 3), p[3] * p[i], tolerance * 1000) << "translation, row " << i;
        EXPECT_EQ(h(3, i), 0.0);
    }
    EXPECT_EQ(h(3, 3), 1.0);
}

// Counts what leaves the node's "planeParams" from now on: a sink on the ports that the node has
// now, where a rebuild has replaced the rig's.
struct ParamsCount {
    explicit ParamsCount(NodeBase& node)
    {
        createInput<Params>(sink, "in", [this](const std::shared_ptr<Message<Params>>&) { ++count; });
        connect(node, "planeParams", sink, "in");
    }
    NodeBase sink;
    int count = 0;
};

TEST(EstimatePlane, RebuildReplacesEveryPortAndKeepsHeldMessages)
{
    Node<EstimatePlane> node;
    EXPECT_TRUE(node.inputs().empty());
    EXPECT_TRUE(node.outputs().empty());

    createInput<int>(node, "stale", [](const std::shared_ptr<Message<int>>&) {});
    node.addOutput("old", std::unique_ptr<OutputBase>(new Output<int>()));
    node.addNode("child", std::unique_ptr<NodeBase>(new NodeBase()));
    node.body().rebuild();
    ASSERT_EQ(node.inputs().size(), 2u);
    ASSERT_EQ(node.outputs().size(), 2u);
    EXPECT_TRUE(node.nodes().empty());
    EXPECT_EQ(node.input("pointcloud")->typeName(), "zb::types::Matrix<zb::types::Point3d<float>, 1>");
    EXPECT_EQ(node.input("planepoints")->typeName(), "vector<zb::types::Point2d<float>>");
    EXPECT_EQ(node.output("planeParams")->typeName(), "array<double, 4>");
    EXPECT_EQ(node.output("planeTransform")->typeName(), "zb::types::Mat<double, 4, 4>");

    // A cloud held before a second rebuild serves the first list after it.
    node.input("pointcloud")->receive(Message<Cloud>::create(5, inclinedCloud(8, 8, 0.0, 0.0, 1000.0)));
    node.body().rebuild();
    ParamsCount received(node);
    node.input("planepoints")->receive(Message<Points>::create(6, spread(8, 8, 3)));
    EXPECT_EQ(received.count, 1);
}

// A copy takes the other's settings and node, and nothing that the other holds: once it has taken
// the node's ports over, a list waits for a cloud of its own, although the original held one.
TEST(EstimatePlane, ACopyHoldsNothingOfTheOriginals)
{
    Node<EstimatePlane> node;
    node.body().rebuild();
    node.input("pointcloud")->receive(Message<Cloud>::create(5, inclinedCloud(8, 8, 0.0, 0.0, 1000.0)));
    EstimatePlane copy(node.body());
    copy.rebuild();
    ParamsCount received(node);
    node.input("planepoints")->receive(Message<Points>::create(6, spread(8, 8, 3)));
    EXPECT_EQ(received.count, 0);
    node.input("pointcloud")->receive(Message<Cloud>::create(7, inclinedCloud(8, 8, 0.0, 0.0, 1000.0)));
    node.input("planepoints")->receive(Message<Points>::create(8, spread(8, 8, 3)));
    EXPECT_EQ(received.count, 1);
}

TEST(EstimatePlane, InclinedPlane)
{
    Rig rig;
    const Cloud cloud = inclinedCloud(20, 30, 0.3, -0.2, 1500.0);
    sendCloud(rig, cloud, 111);
    sendPoints(rig, spread(20, 30, 4), 222);
    ASSERT_EQ(rig.params().size(), 1u);
    ASSERT_EQ(rig.transforms().size(), 1u);
    EXPECT_EQ(rig.params()[0]->timestamp(), 111);
    EXPECT_EQ(rig.transforms()[0]->timestamp(), 222);

    const Params p = rig.params()[0]->m_data;
    EXPECT_NEAR(std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]), 1.0, 1e-12);
    EXPECT_LE(p[3], 0.0);
    for (std::size_t r = 0; r < 20; ++r) {
        for (std::size_t c = 0; c < 30; ++c) {
            const Point3d<float> q = cloud(r, c);
            EXPECT_NEAR(p[0] * q.x + p[1] * q.y + p[2] * q.z, p[3], 1e-2) << r << ", " << c;
        }
    }
    expectTransformOf(rig.transforms()[0]->m_data, p, 1e-9);
}

TEST(EstimatePlane, OutliersAreLeftOutAndTheFitIsRepeatable)
{
    Cloud cloud = inclinedCloud(10, 10, -0.1, 0.4, 2000.0);
    cloud(2, 3).z += 900.0f;
    cloud(7, 7).z -= 1200.0f;
    cloud(5, 1) = Point3d<float>{500.0f, 500.0f, 200.0f};
    Rig rig;
    sendCloud(rig, cloud);
    sendPoints(rig, spread(10, 10, 1));
    sendPoints(rig, spread(10, 10, 1));
    ASSERT_EQ(rig.params().size(), 2u);
    const Params p = rig.params()[0]->m_data;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p[i], rig.params()[1]->m_data[i]) << "value " << i;
    }
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(rig.transforms()[0]->m_data[i], rig.transforms()[1]->m_data[i]) << "entry " << i;
    }
    // The true plane, not one tilted towards the outliers.
    const Point3d<float> q = inclinedCloud(10, 10, -0.1, 0.4, 2000.0)(9, 0);
    EXPECT_NEAR(p[0] * q.x + p[1] * q.y + p[2] * q.z, p[3], 1.0);
}

TEST(EstimatePlane, MostInliersWinOverAnyPlaneThroughTheOddPoint)
{
    // Four points on z = 2000 and one above them: only the plane z = 2000 has four inliers.
    Cloud cloud(1, 5);
    cloud(0, 0) = {0, 0, 2000};
    cloud(0, 1) = {1000, 0, 2000};
    cloud(0, 2) = {0, 1000, 2000};
    cloud(0, 3) = {1000, 1000, 2000};
    cloud(0, 4) = {500, 500, 2500};
    Rig rig;
    sendCloud(rig, cloud);
    sendPoints(rig, Points{{0.1f, 0.5f}, {0.3f, 0.5f}, {0.5f, 0.5f}, {0.7f, 0.5f}, {0.9f, 0.5f}});
    ASSERT_EQ(rig.params().size(), 1u);
    const Params p = rig.params()[0]->m_data;
    EXPECT_EQ(p[0], 0.0);
    EXPECT_EQ(p[1], 0.0);
    EXPECT_EQ(p[2], -1.0);
    EXPECT_EQ(p[3], -2000.0);
    // A normal along the optical axis has no axis to turn about; half a turn about x turns +Z onto
    // it, and the foot of the perpendicular is the plane's point on the axis.
    ASSERT_EQ(rig.transforms().size(), 1u);
    const Transform expected{1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 2000, 0, 0, 0, 1};
    EXPECT_EQ(rig.transforms()[0]->m_data, expected);
}

// A point exactly at the inlier distance is an inlier. The plane z = 2000 through three points
// has two more at exactly 200 mm, above and below it, which make it the only plane with five; left
// out, it would have three, and a plane through four other points would win.
TEST(EstimatePlane, PointsAtTheInlierDistanceAreInliers)
{
    const Point3d<float> points[] = {
        {-1000, 3100, 2000}, {1800, -2700, 2000}, {-1600, -1500, 2000},                     // on z = 2000
        {0, 0, 2200},        {300, -400, 1800},                                             // 200 mm off it
        {8475, -1700, 5300}, {8025, -2700, 5500}, {7375, -2700, 2900},  {9200, 400, 4000},  // on another plane
    };
    Cloud cloud(1, 9);
    Points fractions;
    for (std::size_t c = 0; c < 9; ++c) {
        cloud(0, c) = points[c];
        fractions.push_back(Point2d<float>{(c + 0.5f) / 9, 0.5f});
    }
    Rig rig;
    sendCloud(rig, cloud);
    sendPoints(rig, fractions);
    ASSERT_EQ(rig.params().size(), 1u);
    EXPECT_EQ(rig.params()[0]->m_data, (Params{0, 0, -1, -2000}));
}

// A cloud of three points, so that the fit has one plane to choose, and the plane points on them.
Cloud threePoints(const Point3d<float>& a, const Point3d<float>& b, const Point3d<float>& c)
{
    Cloud cloud(1, 3);
    cloud(0, 0) = a;
    cloud(0, 1) = b;
    cloud(0, 2) = c;
    return cloud;
}
const Points kOnThePoints{{0.1f, 0.5f}, {0.5f, 0.5f}, {0.9f, 0.5f}};

// Planes tilted by 1.2e-8 rad, the step of a float at 2 m over 10 m: the normal's z rounds to ±1,
// the tilt lives in its y alone, and the transform must still turn +Z onto it.
TEST(EstimatePlane, TransformStaysAccurateNearTheOpticalAxis)
{
    const float z = 2000.0f;
    const float above = std::nextafter(z, 3000.0f);
    const struct Case {
        const char* name;
        Cloud cloud;
    } cases[] = {
        {"facing the camera", threePoints({0, 0, z}, {10000, 0, z}, {0, 10000, above})},
        {"behind the camera", threePoints({0, 0, -z}, {10000, 0, -z}, {0, 10000, -above})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        sendCloud(rig, c.cloud);
        sendPoints(rig, kOnThePoints);
        ASSERT_EQ(rig.transforms().size(), 1u);
        const Params p = rig.params()[0]->m_data;
        ASSERT_GT(std::fabs(p[1]), 1e-8) << "the tilt is in the normal";
        expectTransformOf(rig.transforms()[0]->m_data, p, 1e-15);
    }
}

// Away from the axis the rotation is the one about (0, 0, 1) × n by the arc cosine of n's z, to the
// rounding of that arc cosine, which grows as 1 / sin of the tilt.
TEST(EstimatePlane, TransformAwayFromTheAxisTurnsByTheArcCosineOfTheNormal)
{
    const struct Case {
        double a;
        double b;
        double z0;
    } cases[] = {{0.001, 0.0, 1500.0}, {0.3, -0.2, 1500.0}, {0.0, 2.0, 1000.0}, {-5.0, 3.0, -800.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "slopes " << c.a << ", " << c.b);
        Rig rig;
        sendCloud(rig, inclinedCloud(6, 6, c.a, c.b, c.z0));
        sendPoints(rig, spread(6, 6, 1));
        ASSERT_EQ(rig.transforms().size(), 1u);
        const Params p = rig.params()[0]->m_data;
        const double length = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        const double mx = p[0] / length;
        const double my = p[1] / length;
        const double axisLength = std::sqrt(mx * mx + my * my);
        const double angle = std::acos(p[2] / length);
        cv::Matx33d expected;
        cv::Rodrigues(cv::Vec3d(-my / axisLength * angle, mx / axisLength * angle, 0.0), expected);
        const double tolerance = 1e-15 / axisLength;
        const Transform& h = rig.transforms()[0]->m_data;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                EXPECT_NEAR(h(i, j), expected(i, j), tolerance) << "R(" << i << ", " << j << ")";
            }
            EXPECT_NEAR(h(i, 3), p[3] * expected(i, 2), std::fabs(p[3]) * tolerance) << "t" << i;
        }
    }
}

TEST(EstimatePlane, HeldMessagesAndWhatTriggersAFit)
{
    Rig rig;
    const Cloud cloud = inclinedCloud(8, 8, 0.0, 0.1, 900.0);
    sendPoints(rig, spread(8, 8, 2));
    EXPECT_TRUE(rig.params().empty()) << "no cloud yet";
    sendCloud(rig, cloud);
    EXPECT_TRUE(rig.params().empty()) << "a cloud alone sends nothing, nor reprocesses the held list";
    sendPoints(rig, spread(8, 8, 2));
    EXPECT_EQ(rig.params().size(), 1u);
    EXPECT_EQ(rig.transforms().size(), 1u);
}

TEST(EstimatePlane, FailuresArePrintedAndNothingIsSent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Cloud withHoles = inclinedCloud(4, 4, 0.0, 0.0, 1000.0);
    withHoles(0, 0) = withHoles(0, 1) = withHoles(0, 2) = withHoles(0, 3) = Point3d<float>{nan, nan, nan};
    struct Case {
        const char* name;
        Cloud cloud;
        Points points;
        std::string message;
    } const cases[] = {
        {"two points", inclinedCloud(4, 4, 0, 0, 1000), Points{{0.1f, 0.1f}, {0.6f, 0.6f}},
         "At least 3 points are necessary to compute a plane."},
        {"past the storage", inclinedCloud(4, 4, 0, 0, 1000), Points{{0.1f, 0.1f}, {0.6f, 0.6f}, {0.5f, 1.0f}},
         "Index exceeds Matrix dimensions."},
        {"negative fraction", inclinedCloud(4, 4, 0, 0, 1000), Points{{0.1f, 0.1f}, {0.6f, 0.6f}, {-2.0f, 0.5f}},
         "Index exceeds Matrix dimensions."},
        {"NaN fraction", inclinedCloud(4, 4, 0, 0, 1000), Points{{0.1f, 0.1f}, {0.6f, 0.6f}, {nan, 0.5f}},
         "Index exceeds Matrix dimensions."},
        {"one pixel", inclinedCloud(4, 4, 0, 0, 1000), Points{{0.1f, 0.1f}, {0.1f, 0.1f}, {0.2f, 0.2f}, {0.05f, 0.05f}},
         "The plane points coincide or lie on one line: they do not define a plane."},
        {"no distances", withHoles, Points{{0.1f, 0.1f}, {0.3f, 0.1f}, {0.6f, 0.1f}, {0.9f, 0.1f}},
         "No plane fits the plane points: every sample meets a point without a distance."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        sendCloud(rig, c.cloud);
        testing::StreamCapture capture;
        sendPoints(rig, c.points);
        EXPECT_EQ(capture.outLines(), std::vector<std::string>{kExceptionLine + c.message});
        EXPECT_TRUE(rig.params().empty());
        EXPECT_TRUE(rig.transforms().empty());
    }
}

TEST(EstimatePlane, PointsWithoutDistanceDoNotSpoilTheFit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Cloud cloud = inclinedCloud(6, 6, 0.2, 0.0, 1200.0);
    cloud(1, 1) = cloud(3, 4) = Point3d<float>{nan, nan, nan};
    Rig rig;
    sendCloud(rig, cloud);
    sendPoints(rig, spread(6, 6, 1));
    ASSERT_EQ(rig.params().size(), 1u);
    const Params p = rig.params()[0]->m_data;
    const Point3d<float> q = cloud(5, 5);
    EXPECT_NEAR(p[0] * q.x + p[1] * q.y + p[2] * q.z, p[3], 1e-2);
    expectTransformOf(rig.transforms()[0]->m_data, p, 1e-9);
}

}  // namespace
}  // namespace zb::calib
