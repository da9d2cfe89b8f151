#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "calib/camera.h"
#include "calib/projection_model.h"
#include "framework/input.h"
#include "framework/node.h"
#include "testing/node_rig.h"
#include "pose/pose_3d_from_dist.h"
#include "pose/pose_lifting.h"
#include "testing/stream_capture.h"

namespace zb {
// A distance image that views every second column of its buffer, which no kit operation makes.
template <>
struct TestAccess<types::Matrix<uint16, 1>> {
    static types::Matrix<uint16, 1> everySecondColumn(std::size_t rows, std::size_t cols)
    {
        types::Matrix<uint16, 1> m;
        m.m_rows = rows;
        m.m_cols = cols;
        m.m_strideY = 2 * cols;
        m.m_strideX = 2;
        m.m_offset = 0;
        m.m_continuous = false;
        m.m_buffer = types::Matrix<uint16, 1>::BufferType(rows * cols * 2);
        return m;
    }
};
}  // namespace zb

namespace {

using zb::pose::Pose3dFromDist;
using zb::types::Pose;
using Distance = zb::types::Matrix<zb::uint16, 1>;
using Poses = std::vector<Pose>;
using J = Pose::Joint;
using P3 = zb::types::Point3d<float>;

// A pinhole camera with its principal point on pixel (0, 0): that pixel's ray is exactly +Z, so
// a distance d there is the camera point (0, 0, d).
zb::calib::Camera pinhole()
{
    zb::calib::Intrinsic intrinsic(zb::calib::ProjectionModelType::Perspective, 16, 16, 1.0, 1.0);
    intrinsic.setFx(1000.0);
    intrinsic.setFy(1000.0);
    intrinsic.setCx(0.0);
    intrinsic.setCy(0.0);
    zb::calib::Camera camera;
    camera.setIntrinsic(intrinsic);
    return camera;
}

J joint(std::optional<zb::types::Point2d<int>> pixel, std::optional<P3> position = std::nullopt)
{
    J j;
    j.pixel = pixel;
    j.position = position;
    j.score = 0.5f;
    return j;
}

// The pinhole camera placed in the world by `extrinsic`.
zb::calib::Camera pinholeAt(const zb::calib::Extrinsic& extrinsic)
{
    zb::calib::Camera camera = pinhole();
    camera.setExtrinsic(extrinsic);
    return camera;
}

// One distance, 500 mm at pixel (0, 0): the pinhole's camera point (0, 0, 500).
Distance distanceAtOrigin()
{
    Distance image(8, 8);
    image(0, 0) = 500;
    return image;
}

// A pose whose one joint, the nose, lies on pixel (0, 0).
Pose noseAtOrigin()
{
    Pose pose;
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{0, 0});
    return pose;
}

void expectPoint(const std::optional<P3>& actual, const P3& expected, float tolerance = 0.0f)
{
    ASSERT_TRUE(actual.has_value());
    EXPECT_NEAR(actual->x, expected.x, tolerance);
    EXPECT_NEAR(actual->y, expected.y, tolerance);
    EXPECT_NEAR(actual->z, expected.z, tolerance);
}

// The body seeing through the pinhole camera.
struct Rig : zb::testing::BodyRig<Pose3dFromDist> {
    Rig() { body().setCameraModel(pinhole()); }
};

void sendPoses(Rig& rig, const Poses& poses, std::int64_t ts)
{
    rig.send("poses", ts, poses);
}
void sendDistance(Rig& rig, const Distance& image, std::int64_t ts = 7)
{
    rig.send("distance", ts, image);
}
// The one pose that came out of one poses message and one image.
Pose lift(Rig& rig, const Pose& pose, const Distance& image)
{
    auto& received = rig.sink<Poses>("poses");
    received.clear();
    sendPoses(rig, {pose}, 1);
    sendDistance(rig, image);
    EXPECT_EQ(received.size(), 1u);
    if (received.size() != 1 || received[0]->m_data.size() != 1)
        return Pose();
    return received[0]->m_data[0];
}

TEST(LookupDistanceTest, MedianOfTheClippedNeighbourhood)
{
    struct Case {
        const char* name;
        int x, y;
        std::vector<std::pair<int, int>> at;  // (row, col) of the values below
        std::vector<zb::uint16> values;
        zb::uint16 expected;
    };
    const std::vector<Case> cases = {
        {"odd count skips zeros", 4, 7, {{6, 3}, {6, 4}, {6, 5}}, {900, 910, 905}, 905},
        {"even count rounds down", 4, 7, {{7, 4}, {8, 5}}, {1000, 1003}, 1001},
        {"corner takes the 2x2 block", 0, 0, {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 2}}, {10, 20, 30, 40, 9000}, 25},
        {"one column left of the image", -1, 3, {{3, 0}, {3, 1}}, {500, 9000}, 500},
        {"one row below the image", 5, 12, {{11, 5}, {10, 5}}, {700, 9000}, 700},
        {"values just outside the window are ignored", 4, 4, {{4, 4}, {2, 4}, {4, 6}}, {300, 9000, 9000}, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Distance image(12, 10);
        for (std::size_t i = 0; i < c.at.size(); ++i)
            image(c.at[i].first, c.at[i].second) = c.values[i];
        zb::testing::StreamCapture capture;
        EXPECT_EQ(zb::pose::lookupDistance(image, {c.x, c.y}), c.expected);
        EXPECT_EQ(capture.out(), "");
    }
}

TEST(LookupDistanceTest, EmptyWindowGivesZeroSilentlyAndZerosAreReported)
{
    Distance image(12, 10, 1000);
    {
        zb::testing::StreamCapture capture;
        for (const zb::types::Point2d<int> pixel :
             {zb::types::Point2d<int>{-2, 5}, {11, 5}, {4, -2}, {4, 13}, {INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}}) {
            EXPECT_EQ(zb::pose::lookupDistance(image, pixel), 0) << pixel.x << ", " << pixel.y;
        }
        EXPECT_EQ(capture.out(), "");
    }
    Distance zeros(12, 10);
    zb::testing::StreamCapture capture;
    EXPECT_EQ(zb::pose::lookupDistance(zeros, {4, 7}), 0);
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"Error finding 3D position of point { 4, 7 }"});
}

TEST(LookupDistanceTest, RefusesAStridedImage)
{
    const Distance strided = zb::TestAccess<Distance>::everySecondColumn(4, 4);
    EXPECT_THROW(zb::pose::lookupDistance(strided, {1, 1}), std::runtime_error);
}

TEST(LiftingWindowTest, OnlyDistanceJustInsideOrJustOutsideEachEdge)
{
    // The joint sits at (5, 5), well inside the image, and one pixel of the image holds a
    // distance. The lookup's window runs one row and column either side of the joint; the
    // refinement's block runs from two before to one after it.
    struct Case {
        const char* name;
        int dr, dc;  // from the joint to the one distance
        bool inLookup, inRefinement;
    };
    const std::vector<Case> cases = {
        {"three rows above", -3, 0, false, false}, {"two rows above", -2, 0, false, true},
        {"one row above", -1, 0, true, true},      {"one row below", 1, 0, true, true},
        {"two rows below", 2, 0, false, false},    {"three columns left", 0, -3, false, false},
        {"two columns left", 0, -2, false, true},  {"one column left", 0, -1, true, true},
        {"one column right", 0, 1, true, true},    {"two columns right", 0, 2, false, false},
    };
    const zb::calib::Intrinsic intrinsic = pinhole().intrinsic();
    const zb::types::Point2d<int> pixel{5, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int row = pixel.y + c.dr;
        const int col = pixel.x + c.dc;
        Distance image(12, 12);
        image(row, col) = 1500;

        zb::testing::StreamCapture capture;
        EXPECT_EQ(zb::pose::lookupDistance(image, pixel), c.inLookup ? 1500 : 0);
        EXPECT_EQ(capture.outLines().size(), c.inLookup ? 0u : 1u);

        // The median is the distance's own point, so the block finds it whenever it searches there.
        const P3 point = zb::pose::pixelToPoint(static_cast<float>(col), static_cast<float>(row), intrinsic, 1500.0f);
        J j = joint(pixel, P3{1.0f, 2.0f, 3.0f});
        zb::pose::refineJointPosition(j, image, intrinsic, point);
        if (c.inRefinement) {
            expectPoint(j.position, point);
        } else {
            EXPECT_FALSE(j.position.has_value());
        }
    }
}

TEST(PixelToPointTest, PointLiesAtTheDistanceAlongThePixelsRay)
{
    using zb::calib::ProjectionModelType;
    for (ProjectionModelType type :
         {ProjectionModelType::Perspective, ProjectionModelType::Equiangular, ProjectionModelType::EpipolarEquidistant,
          ProjectionModelType::GenericRadialSymmetric}) {
        SCOPED_TRACE(static_cast<int>(type));
        zb::calib::Intrinsic intrinsic(type, 640, 480, 2.0, 1.5);
        intrinsic.setSkew(3.0);
        const float u = 500.0f;
        const float v = 100.0f;
        const float d = 2500.0f;
        const P3 p = zb::pose::pixelToPoint(u, v, intrinsic, d);
        EXPECT_NEAR(std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z), d, 1e-3f * d);
        const auto n = zb::calib::projectWith(intrinsic.projectionModel(), p);
        EXPECT_NEAR(intrinsic.cx() + intrinsic.fx() * n.x + intrinsic.skew() * n.y, u, 1e-2);
        EXPECT_NEAR(intrinsic.cy() + intrinsic.fy() * n.y, v, 1e-2);
    }
}

TEST(MedianTest, MiddleValueOrMeanOfTheTwo)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> values;
        float expected;
    };
    for (const Case& c : std::vector<Case>{
             {{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5f}, {{7}, 7}, {{nan, 5, 1, 3}, 3}, {{2, nan, nan, 4}, 3}}) {
        EXPECT_EQ(zb::pose::median(c.values), c.expected);
    }
    EXPECT_TRUE(std::isnan(zb::pose::median({nan, nan})));
    try {
        zb::pose::median({});
        FAIL() << "no exception";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "value vector is empty");
    }
}

TEST(Pose3dFromDistTest, RefinementTakesTheNearestPointOfTheBlock)
{
    // Lookup at (0, 0) gives (1010 + 1020) / 2; of the block's points, the one of pixel (1, 0) lies
    // nearest to that (the only joint is its own median).
    Distance image(8, 8);
    image(0, 0) = 1000;
    image(0, 1) = 1010;
    image(1, 0) = 1020;
    image(1, 1) = 1030;
    Rig rig;
    Pose pose;
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{0, 0});
    const Pose out = lift(rig, pose, image);
    const P3 expected = zb::pose::pixelToPoint(1.0f, 0.0f, pinhole().intrinsic(), 1010.0f);
    expectPoint(out.joints.at(J::Nose).position, expected);
    EXPECT_EQ(out.joints.at(J::Nose).pixel->x, 0);
    EXPECT_EQ(out.joints.at(J::Nose).score, 0.5f);
}

TEST(Pose3dFromDistTest, BlockRunsFromTwoBeforeToOneAfterTheJoint)
{
    // The joint's own neighbourhood is empty, so it keeps the position it came with, which is also
    // the median; a distance two pixels after it would give exactly that point, but lies outside
    // the block, so the one two pixels before it wins.
    Distance image(8, 8);
    image(4, 4) = 1500;
    image(0, 0) = 1200;
    const P3 m = zb::pose::pixelToPoint(4.0f, 4.0f, pinhole().intrinsic(), 1500.0f);
    Pose pose;
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{2, 2}, m);
    pose.joints[J::Neck] = joint(std::nullopt, m);
    pose.joints[J::HipMid] = joint(std::nullopt, m);
    Rig rig;
    zb::testing::StreamCapture capture;
    const Pose out = lift(rig, pose, image);
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"Error finding 3D position of point { 2, 2 }"});
    expectPoint(out.joints.at(J::Nose).position, P3{0.0f, 0.0f, 1200.0f});
    expectPoint(out.joints.at(J::Neck).position, m);
}

TEST(Pose3dFromDistTest, KeepsAPointUpTo1000MillimetresFromTheMedian)
{
    // The joint at (0, 0) lands on (0, 0, 500); two joints without pixels put the median's z at
    // 1500 or just beyond.
    struct Case {
        float medianZ;
        bool kept;
    };
    for (const Case c : {Case{1500.0f, true}, Case{1501.0f, false}}) {
        SCOPED_TRACE(c.medianZ);
        Distance image(8, 8);
        image(0, 0) = 500;
        Pose pose;
        pose.joints[J::Nose] = joint(zb::types::Point2d<int>{0, 0});
        pose.joints[J::Neck] = joint(std::nullopt, P3{0.0f, 0.0f, c.medianZ});
        pose.joints[J::HipMid] = joint(std::nullopt, P3{0.0f, 0.0f, c.medianZ});
        Rig rig;
        const Pose out = lift(rig, pose, image);
        if (c.kept) {
            expectPoint(out.joints.at(J::Nose).position, P3{0.0f, 0.0f, 500.0f});
        } else {
            EXPECT_FALSE(out.joints.at(J::Nose).position.has_value());
        }
        EXPECT_TRUE(out.joints.at(J::Nose).pixel.has_value());
        expectPoint(out.joints.at(J::Neck).position, P3{0.0f, 0.0f, c.medianZ});
    }
}

TEST(Pose3dFromDistTest, PoseWithoutPositionsIsSentAsItCame)
{
    Pose pose;
    pose.type = Pose::COCO;
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{3, 3});
    pose.joints[J::Neck] = joint(zb::types::Point2d<int>{-5, 3});
    Rig rig;
    zb::testing::StreamCapture capture;
    const Pose out = lift(rig, pose, Distance(8, 8));
    EXPECT_EQ(capture.outLines(), std::vector<std::string>{"Error finding 3D position of point { 3, 3 }"});
    EXPECT_EQ(out.type, Pose::COCO);
    ASSERT_EQ(out.joints.size(), 2u);
    for (const auto& [kind, j] : out.joints) {
        EXPECT_FALSE(j.position.has_value()) << kind;
        EXPECT_EQ(j.pixel->x, pose.joints.at(kind).pixel->x);
    }
}

TEST(Pose3dFromDistTest, NanRaysDoNotBlankOutThePerson)
{
    // A radial model whose polynomial cannot reach the image corners gives NaN rays there; the
    // joints that see real rays keep them.
    zb::calib::Intrinsic intrinsic(zb::calib::ProjectionModelType::GenericRadialSymmetric, 64, 64, 1.0, 1.0);
    zb::calib::GenericRadialSymmetricProjection model;
    model.setK(1, -0.5);  // ρ = θ − 0.5·θ³ peaks below 0.55
    intrinsic.setProjectionModel(zb::calib::ProjectionModel(zb::calib::ProjectionModelType::GenericRadialSymmetric));
    intrinsic.projectionModel().variant() = model;
    zb::calib::Camera camera;
    camera.setIntrinsic(intrinsic);
    ASSERT_TRUE(std::isnan(zb::pose::pixelToPoint(0.0f, 0.0f, intrinsic, 1000.0f).z));

    Distance image(64, 64, 2000);
    Pose pose;
    // The NaN joint sits between the others in joint order, where a sort would leave it mid-list.
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{31, 31});  // near the centre
    pose.joints[J::Neck] = joint(zb::types::Point2d<int>{0, 0});    // NaN ray
    pose.joints[J::HipMid] = joint(zb::types::Point2d<int>{33, 31});
    Rig rig;
    rig.body().setCameraModel(camera);
    const Pose out = lift(rig, pose, image);
    EXPECT_FALSE(out.joints.at(J::Neck).position.has_value());
    ASSERT_TRUE(out.joints.at(J::Nose).position.has_value());
    ASSERT_TRUE(out.joints.at(J::HipMid).position.has_value());
    EXPECT_NEAR(out.joints.at(J::Nose).position->z, 2000.0f, 10.0f);
}

TEST(Pose3dFromDistTest, SendsWorldPoints)
{
    // Camera point p goes out as Rᵀ·(p − t).
    zb::calib::Extrinsic extrinsic;
    extrinsic.setRodrigues({0.3, -0.2, 0.5});
    extrinsic.setT({10.0, 20.0, 30.0});
    Rig rig;
    rig.body().setCameraModel(pinholeAt(extrinsic));
    const Pose out = lift(rig, noseAtOrigin(), distanceAtOrigin());
    const auto R = extrinsic.rotMat();
    const double q[3] = {0.0 - 10.0, 0.0 - 20.0, 500.0 - 30.0};
    double world[3];
    for (int i = 0; i < 3; ++i)
        world[i] = R(0, i) * q[0] + R(1, i) * q[1] + R(2, i) * q[2];
    expectPoint(out.joints.at(J::Nose).position,
                P3{static_cast<float>(world[0]), static_cast<float>(world[1]), static_cast<float>(world[2])}, 1e-3f);
}

TEST(Pose3dFromDistTest, LatestPosesMeetTheNextImageOnce)
{
    Distance image(8, 8);
    image(0, 0) = 500;
    Pose first;
    first.joints[J::Nose] = joint(zb::types::Point2d<int>{0, 0});
    Pose second = first;
    second.joints[J::Neck] = joint(zb::types::Point2d<int>{0, 0});
    Rig rig;
    auto& received = rig.sink<Poses>("poses");
    sendPoses(rig, {first}, 10);
    sendPoses(rig, {second, second}, 20);
    EXPECT_TRUE(received.empty());
    sendDistance(rig, image, 99);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->m_timestamp, 20);
    ASSERT_EQ(received[0]->m_data.size(), 2u);
    EXPECT_EQ(received[0]->m_data[0].joints.size(), 2u);
    // Both were released: another image alone sends nothing.
    sendDistance(rig, image);
    EXPECT_EQ(received.size(), 1u);
}

TEST(Pose3dFromDistTest, LeavesTheReceivedPosesAlone)
{
    Distance image(8, 8);
    image(0, 0) = 500;
    Pose pose;
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{0, 0});
    auto message = zb::Message<Poses>::create(1, {pose});
    Rig rig;
    auto& received = rig.sink<Poses>("poses");
    rig.node.input("poses")->receive(message);
    sendDistance(rig, image);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_FALSE(message->m_data[0].joints.at(J::Nose).position.has_value());
}

TEST(Pose3dFromDistTest, FailureKeepsBothMessagesForTheNextDelivery)
{
    Distance image(8, 8);
    image(0, 0) = 500;
    Pose pose;
    pose.joints[J::Nose] = joint(zb::types::Point2d<int>{0, 0});
    Rig rig;
    auto& received = rig.sink<Poses>("poses");
    sendPoses(rig, {pose}, 5);
    {
        zb::testing::StreamCapture capture;
        sendDistance(rig, zb::TestAccess<Distance>::everySecondColumn(8, 8));
        EXPECT_EQ(capture.outLines(),
                  std::vector<std::string>{"Input distance: Exception occured in callback function: Stride x must be "
                                           "equal to the number of channels. Clone matrix first."});
    }
    EXPECT_TRUE(received.empty());
    sendDistance(rig, image);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0]->m_timestamp, 5);
    expectPoint(received[0]->m_data[0].joints.at(J::Nose).position, P3{0.0f, 0.0f, 500.0f});
}

TEST(Pose3dFromDistTest, CopiesTakeTheCameraOnly)
{
    // b sees through a camera 100 mm behind the world origin and holds a distance image. Each way
    // of making or assigning a body from it gives the camera alone: the held image stays b's, and
    // a goes on sending on its own output. The constructed bodies are assigned to a, so that their
    // camera shows.
    using Held = std::shared_ptr<zb::Message<Distance>>;
    struct Case {
        const char* name;
        // Gives the number of holders of b's image while every body it made lives.
        std::function<long(Pose3dFromDist& a, Pose3dFromDist& b, const Held& held)> assign;
    };
    const std::vector<Case> cases = {
        {"copy assignment",
         [](Pose3dFromDist& a, Pose3dFromDist& b, const Held& held) {
             a = b;
             return held.use_count();
         }},
        {"move assignment",
         [](Pose3dFromDist& a, Pose3dFromDist& b, const Held& held) {
             a = std::move(b);
             return held.use_count();
         }},
        {"copy construction",
         [](Pose3dFromDist& a, Pose3dFromDist& b, const Held& held) {
             Pose3dFromDist made(b);
             a = made;
             return held.use_count();
         }},
        {"move construction",
         [](Pose3dFromDist& a, Pose3dFromDist& b, const Held& held) {
             Pose3dFromDist made(std::move(b));
             a = made;
             return held.use_count();
         }},
    };
    zb::calib::Extrinsic extrinsic;
    extrinsic.setT({0.0, 0.0, 100.0});
    const zb::calib::Camera shifted = pinholeAt(extrinsic);
    const Distance image = distanceAtOrigin();
    const Pose pose = noseAtOrigin();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig a;
        Rig b;
        auto& fromA = a.sink<Poses>("poses");
        auto& fromB = b.sink<Poses>("poses");
        b.body().setCameraModel(shifted);
        const auto held = zb::Message<Distance>::create(3, image);
        b.node.input("distance")->receive(held);
        const long holders = held.use_count();
        EXPECT_EQ(c.assign(a.body(), b.body(), held), holders);

        sendPoses(a, {pose}, 10);  // a holds no distance image: nothing is lifted
        EXPECT_TRUE(fromA.empty());
        sendDistance(a, image);
        ASSERT_EQ(fromA.size(), 1u);
        EXPECT_EQ(fromA.last()->m_timestamp, 10);
        expectPoint(fromA.last()->m_data.at(0).joints.at(J::Nose).position, P3{0.0f, 0.0f, 400.0f});
        EXPECT_TRUE(fromB.empty());
        sendPoses(b, {pose}, 20);  // b still holds its image
        ASSERT_EQ(fromB.size(), 1u);
        EXPECT_EQ(fromB.last()->m_timestamp, 20);
        EXPECT_EQ(fromA.size(), 1u);
    }
}

}  // namespace
