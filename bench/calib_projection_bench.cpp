// Reprojection of every pixel of a 1280x720 image through each projection model in float, the
// per-pixel path of look-up tables, point clouds and pose lifting, beside the call a user would
// otherwise reach for: cv::fisheye::undistortPoints over the same pixels with the same fisheye
// polynomial. And projection of the rays of those pixels in double, the per-pixel path of
// look-up tables into a camera, beside cv::fisheye::projectPoints of the same rays. Each run
// reports its time per pixel; the summary at the end gives each model's ratio to its baseline.

#include "bench/ratio_reporter.h"
#include "calib/projection_model.h"
#include "calib/tests/sample_models.h"

#include <benchmark/benchmark.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>

#include <string>
#include <vector>

namespace {

using namespace zb::calib;
using namespace zb::types;
using zb::calib::samples::fisheyeRadial;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPixels = kWidth * kHeight;
// A 180-degree fisheye across the image width.
constexpr float kFocal = 407.0f;
constexpr float kCx = (kWidth - 1) / 2.0f;
constexpr float kCy = (kHeight - 1) / 2.0f;
// The fisheye polynomial of the samples, the same curve as OpenCV's fisheye D below.
constexpr double kK1 = zb::calib::samples::kFisheyeK1;
constexpr double kK2 = zb::calib::samples::kFisheyeK2;

const std::string kBaselineName = "Baseline/cv::fisheye::undistortPoints";
const std::string kProjectBaselineName = "Baseline/cv::fisheye::projectPoints";

ProjectionModel benchModel(ProjectionModelType type)
{
    ProjectionModel m(type);
    if (type == ProjectionModelType::GenericRadialSymmetric) {
        boost::get<GenericRadialSymmetricProjection>(m.variant()) = fisheyeRadial();
    } else if (type == ProjectionModelType::GenericAsymmetric) {
        auto& a = boost::get<GenericAsymmetricProjection>(m.variant());
        a.setRadSymProjection(fisheyeRadial());
        a.setL(0, 0.01);
        a.setM(0, 0.01);
    }
    return m;
}

const std::vector<Point2d<float>>& normalisedPixels()
{
    static const std::vector<Point2d<float>> points = [] {
        std::vector<Point2d<float>> p;
        p.reserve(kPixels);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                p.push_back({(x - kCx) / kFocal, (y - kCy) / kFocal});
            }
        }
        return p;
    }();
    return points;
}

void perPixel(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.counters["time_per_pixel"] =
        benchmark::Counter(kPixels, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Reproject(benchmark::State& state, ProjectionModelType type)
{
    const ProjectionModel model = benchModel(type);
    const std::vector<Point2d<float>>& in = normalisedPixels();
    std::vector<Point3d<float>> rays(kPixels);
    for (auto _ : state) {
        for (int k = 0; k < kPixels; ++k) {
            rays[k] = reprojectWith(model, in[k]);
        }
        benchmark::DoNotOptimize(rays.data());
        benchmark::ClobberMemory();
    }
    perPixel(state);
}

// Unit rays of the pixels through the fisheye polynomial; at the corners they lie beyond 90 degrees.
const std::vector<Point3d<double>>& pixelRays()
{
    static const std::vector<Point3d<double>> rays = [] {
        const GenericRadialSymmetricProjection radial = fisheyeRadial();
        std::vector<Point3d<double>> r;
        r.reserve(kPixels);
        for (const Point2d<float>& p : normalisedPixels()) {
            r.push_back(reproject(radial, Point2d<double>{p.x, p.y}));
        }
        return r;
    }();
    return rays;
}

void BM_Project(benchmark::State& state, ProjectionModelType type)
{
    const ProjectionModel model = benchModel(type);
    const std::vector<Point3d<double>>& in = pixelRays();
    std::vector<Point2d<double>> points(kPixels);
    for (auto _ : state) {
        for (int k = 0; k < kPixels; ++k) {
            points[k] = projectWith(model, in[k]);
        }
        benchmark::DoNotOptimize(points.data());
        benchmark::ClobberMemory();
    }
    perPixel(state);
}

void BM_FisheyeProjectPoints(benchmark::State& state)
{
    std::vector<cv::Point3d> rays;
    rays.reserve(kPixels);
    for (const Point3d<double>& r : pixelRays()) {
        rays.emplace_back(r.x, r.y, r.z);
    }
    const cv::Matx33d k(kFocal, 0, kCx, 0, kFocal, kCy, 0, 0, 1);
    const cv::Vec4d d(kK1, kK2, 0, 0);
    const cv::Vec3d none(0, 0, 0);
    std::vector<cv::Point2d> out(kPixels);
    for (auto _ : state) {
        cv::fisheye::projectPoints(rays, out, none, none, k, d);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    perPixel(state);
}

void BM_FisheyeUndistortPoints(benchmark::State& state)
{
    std::vector<cv::Point2f> pixels;
    pixels.reserve(kPixels);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels.emplace_back(float(x), float(y));
        }
    }
    const cv::Matx33d k(kFocal, 0, kCx, 0, kFocal, kCy, 0, 0, 1);
    const cv::Vec4d d(kK1, kK2, 0, 0);
    cv::Mat out(kPixels, 1, CV_32FC2);
    for (auto _ : state) {
        cv::fisheye::undistortPoints(pixels, out, k, d);
        benchmark::DoNotOptimize(out.data);
        benchmark::ClobberMemory();
    }
    perPixel(state);
}

// Registers every run and returns each model run paired with the baseline.
zb::bench::RatioPairs registerAll()
{
    const struct {
        const char* name;
        ProjectionModelType type;
    } models[] = {
        {"EpipolarEquidistant", ProjectionModelType::EpipolarEquidistant},
        {"Equiangular", ProjectionModelType::Equiangular},
        {"GenericAsymmetric", ProjectionModelType::GenericAsymmetric},
        {"GenericRadialSymmetric", ProjectionModelType::GenericRadialSymmetric},
        {"Perspective", ProjectionModelType::Perspective},
        {"Equirectangular", ProjectionModelType::Equirectangular},
    };
    zb::bench::RatioPairs pairs;
    for (const auto& m : models) {
        const std::string name = std::string("Reproject/") + m.name;
        benchmark::RegisterBenchmark(name.c_str(), BM_Reproject, m.type)->Unit(benchmark::kMillisecond)->UseRealTime();
        pairs.emplace_back(name, kBaselineName);
    }
    benchmark::RegisterBenchmark(kBaselineName.c_str(), BM_FisheyeUndistortPoints)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    for (const auto& m : models) {
        if (m.type != ProjectionModelType::GenericRadialSymmetric && m.type != ProjectionModelType::GenericAsymmetric) {
            continue;
        }
        const std::string name = std::string("Project/") + m.name;
        benchmark::RegisterBenchmark(name.c_str(), BM_Project, m.type)->Unit(benchmark::kMillisecond)->UseRealTime();
        pairs.emplace_back(name, kProjectBaselineName);
    }
    benchmark::RegisterBenchmark(kProjectBaselineName.c_str(), BM_FisheyeProjectPoints)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    return pairs;
}

}  // namespace

int main(int argc, char** argv)
{
    return zb::bench::runWithRatios(argc, argv, registerAll());
}
