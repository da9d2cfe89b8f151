// The plane estimator fed as a graph feeds it: clouds from a camera thread, plane points from
// another. ThreadSanitizer sees no race, and every plane is the fit of one whole cloud.
#include "calib/estimate_plane.h"

#include "framework/node.h"
#include "testing/node_rig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

namespace zb::calib {
namespace {

using Cloud = EstimatePlane::PointCloud;
using Points = EstimatePlane::PlanePoints;
using Params = EstimatePlane::PlaneParams;
using Transform = EstimatePlane::PlaneTransform;

using Rig = zb::testing::BodyRig<EstimatePlane>;

// 8 × 8 points on z = a·x + b·y + z0, with x and y 100 mm apart.
Cloud plane(double a, double b, double z0)
{
    Cloud cloud(8, 8);
    for (std::size_t r = 0; r < 8; ++r) {
        for (std::size_t c = 0; c < 8; ++c) {
            const double x = 100.0 * c;
            const double y = 100.0 * r;
            cloud(r, c) = types::Point3d<float>{float(x), float(y), float(a * x + b * y + z0)};
        }
    }
    return cloud;
}

TEST(EstimatePlaneThreadsTest, InputsFedFromTwoThreadsFitWholeClouds)
{
    const Cloud clouds[2] = {plane(0.0, 0.0, 2000.0), plane(0.5, 0.25, 1500.0)};
    Points points;
    for (float f = 0.0625f; f < 1.0f; f += 0.25f) {
        for (float g = 0.0625f; g < 1.0f; g += 0.125f)
            points.push_back(types::Point2d<float>{f, g});
    }

    // What each cloud gives on one thread.
    Params expected[2];
    for (int k = 0; k < 2; ++k) {
        Rig rig;
        rig.body().rebuild();
        auto& params = rig.sink<Params>("planeParams");
        rig.node.input("pointcloud")->receive(Message<Cloud>::create(k, clouds[k]));
        rig.node.input("planepoints")->receive(Message<Points>::create(0, points));
        ASSERT_EQ(params.size(), 1u);
        expected[k] = params[0]->m_data;
    }
    ASSERT_NE(expected[0], expected[1]);

    constexpr int kMessages = 200;
    constexpr std::int64_t kPointsBase = 1000000;
    // Outputs recorded from whatever thread sends them.
    Rig rig;
    rig.body().rebuild();
    auto& planes = rig.sink<Params>("planeParams");
    auto& frames = rig.sink<Transform>("planeTransform");
    InputBase& cloudIn = *rig.node.input("pointcloud");
    InputBase& pointsIn = *rig.node.input("planepoints");
    cloudIn.receive(Message<Cloud>::create(0, clouds[0]));  // so that every list is processed
    std::thread camera([&] {
        for (int i = 1; i <= kMessages; ++i)
            cloudIn.receive(Message<Cloud>::create(i, clouds[i % 2]));
    });
    std::thread detector([&] {
        for (int i = 0; i < kMessages; ++i)
            pointsIn.receive(Message<Points>::create(kPointsBase + i, points));
    });
    camera.join();
    detector.join();

    const auto params = planes.all();
    const auto transforms = frames.all();
    ASSERT_EQ(params.size(), static_cast<std::size_t>(kMessages));
    ASSERT_EQ(transforms.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        // Stamped with the cloud it was fitted to, which it must match.
        const std::int64_t cloud = params[i]->timestamp();
        EXPECT_EQ(params[i]->m_data, expected[cloud % 2]) << "plane " << i << " from cloud " << cloud;
        EXPECT_EQ(transforms[i]->timestamp(), kPointsBase + i);
    }
}

}  // namespace
}  // namespace zb::calib
