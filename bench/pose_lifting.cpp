// Four people of 25 joints lifted to 3-D from a 1024x1024 distance image by a Pose3dFromDist
// body, beside the direct per-joint reading a user without the kit would write: the distance
// under the joint, one ray through the calibration library, no neighbourhood and no refinement.
// The ratio is the price of the robust median and the 4x4 refinement (17 rays per joint); the
// generic radial model shows it with a root-finding reprojection, the equiangular one without.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bench/ratio_reporter.h"
#include "calib/camera.h"
#include "calib/projection_model.h"
#include "framework/input.h"
#include "framework/node.h"
#include "pose/pose_3d_from_dist.h"

namespace {

using Distance = zb::types::Matrix<zb::uint16, 1>;
using Poses = std::vector<zb::types::Pose>;
constexpr int kSize = 1024;
constexpr int kPeople = 4;

zb::calib::Camera camera(zb::calib::ProjectionModelType type)
{
    zb::calib::Camera c;
    c.setIntrinsic(zb::calib::Intrinsic(type, kSize, kSize, 2.8, 2.8));
    zb::calib::Extrinsic e;
    e.setRodrigues({0.1, 0.2, 0.3});
    e.setT({100.0, 200.0, 300.0});
    c.setExtrinsic(e);
    return c;
}

Distance scene()
{
    Distance depth(kSize, kSize);
    // The upper bound is exclusive: distances run from 1500 to 1599. None is 0, so
    // BM_DirectReading never takes its early continue and lifts all the joints.
    cv::randu(zb::types::toCvMat(depth), 1500, 1600);
    return depth;
}

Poses people()
{
    // The fixed seed gives both benchmarks the same people.
    cv::RNG rng(7);
    Poses poses(kPeople);
    for (auto& pose : poses) {
        // Centres lie in 200 to 823 and the offsets reach at most 100 columns and 150 rows, so x
        // stays in 100 to 922 and y in 50 to 972. The baseline relies on this, as it reads the
        // distance without a bounds check of its own.
        const int cx = rng.uniform(200, kSize - 200);
        const int cy = rng.uniform(200, kSize - 200);
        for (int k = 0; k < 25; ++k) {
            auto& joint = pose.joints[static_cast<zb::types::Pose::Joint::Type>(k)];
            joint.pixel = zb::types::Point2d<int>{cx + rng.uniform(-100, 100), cy + rng.uniform(-150, 150)};
            joint.score = 0.8f;
        }
    }
    return poses;
}

void BM_Pose3dFromDist(benchmark::State& state)
{
    zb::Node<zb::pose::Pose3dFromDist> node;
    node.body().setCameraModel(camera(static_cast<zb::calib::ProjectionModelType>(state.range(0))));
    zb::NodeBase sinkNode;
    std::shared_ptr<zb::Message<Poses>> last;
    auto* sink =
        zb::createInput<Poses>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Poses>>& m) { last = m; });
    node.output("poses")->connect(*sink);
    // Built once and sent again in each iteration, so making the input is not timed.
    const auto distance = zb::Message<Distance>::create(0, scene());
    const auto poses = zb::Message<Poses>::create(0, people());
    zb::InputBase* posesIn = node.input("poses");
    zb::InputBase* distanceIn = node.input("distance");
    for (auto _ : state) {
        posesIn->receive(poses);
        distanceIn->receive(distance);
        benchmark::DoNotOptimize(last.get());
        last.reset();
    }
}

void BM_DirectReading(benchmark::State& state)
{
    const zb::calib::Camera cam = camera(static_cast<zb::calib::ProjectionModelType>(state.range(0)));
    const Distance depth = scene();
    const Poses input = people();
    const auto& in = cam.intrinsic();
    const auto R = cam.extrinsic().rotMat();
    const auto t = cam.extrinsic().t();
    for (auto _ : state) {
        // A fresh copy per iteration: positions are written into it and input stays as it was. The
        // copying is part of the measured time.
        Poses out = input;
        for (auto& pose : out) {
            for (auto& [kind, joint] : pose.joints) {
                (void)kind;
                const zb::uint16 d = depth(joint.pixel->y, joint.pixel->x);
                if (d == 0)
                    continue;
                // yn comes first because the skew term needs it: the two lines undo x = fx * xn +
                // skew * yn + cx and y = fy * yn + cy.
                const double yn = (joint.pixel->y - in.cy()) / in.fy();
                const double xn = (joint.pixel->x - in.skew() * yn - in.cx()) / in.fx();
                const auto ray = zb::calib::reprojectWith(in.projectionModel(), zb::types::Point2d<double>{xn, yn});
                // First half of undoing p = R * w + t, with p the ray times d. For a ray (0, 0, 1)
                // and d = 1500, t = (100, 200, 300) leaves q = (-100, -200, 1200).
                const double q[3] = {ray.x * d - t(0, 0), ray.y * d - t(1, 0), ray.z * d - t(2, 0)};
                // The first index of R runs along each sum, so this multiplies by the transpose,
                // which for a rotation is the inverse.
                joint.position =
                    zb::types::Point3d<float>{static_cast<float>(R(0, 0) * q[0] + R(1, 0) * q[1] + R(2, 0) * q[2]),
                                              static_cast<float>(R(0, 1) * q[0] + R(1, 1) * q[1] + R(2, 1) * q[2]),
                                              static_cast<float>(R(0, 2) * q[0] + R(1, 2) * q[1] + R(2, 2) * q[2])};
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}

// Kept as int because benchmark arguments are integers; the benchmarks cast them back to the enum.
const auto kEquiangular = static_cast<int>(zb::calib::ProjectionModelType::Equiangular);
const auto kGenericRadial = static_cast<int>(zb::calib::ProjectionModelType::GenericRadialSymmetric);
BENCHMARK(BM_Pose3dFromDist)->Arg(kEquiangular)->Arg(kGenericRadial)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectReading)->Arg(kEquiangular)->Arg(kGenericRadial)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    zb::bench::RatioPairs pairs;
    for (const int model : {kEquiangular, kGenericRadial}) {
        // Without an ArgName a run's name ends in the bare argument, so the suffix is a slash and
        // the model's number.
        const std::string suffix = "/" + std::to_string(model);
        pairs.emplace_back("BM_Pose3dFromDist" + suffix, "BM_DirectReading" + suffix);
    }
    return zb::bench::runWithRatios(argc, argv, pairs);
}
