// Point cloud of a 1280x720 distance image, the per-frame path of every depth stream. The kit's
// calcPointcloud with rays kept between frames runs beside what a user would otherwise write over
// OpenCV images with the same rays: a plain loop, the same loop written with SSE2 vectors (about
// as fast as the memory allows, the mark to meet), and the bare OpenCV calls (convert, multiply,
// masked fill). The fresh-ray overload, which reprojects every pixel, runs beside a plain loop
// that reprojects and scales pixel by pixel, for the equiangular model, the sample fisheye
// polynomial and that polynomial with one more, negligible coefficient on top (which must cost
// no more than without it). The summary gives each kit run's time relative to its baseline.

#include "bench/ratio_reporter.h"
#include "calib/pointcloud.h"
#include "calib/projection_model.h"
#include "calib/tests/sample_models.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>

#include <emmintrin.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zb::calib;
using zb::types::Matrix;
using zb::types::Point2d;
using zb::types::Point3d;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPixels = kWidth * kHeight;

Intrinsic makeIntrinsic(const ProjectionModel& model)
{
    Intrinsic intrinsic(ProjectionModelType::Equiangular, kWidth, kHeight, Intrinsic::kPi,
                        Intrinsic::kPi * kHeight / kWidth);
    intrinsic.setProjectionModel(model);
    intrinsic.setHFov(Intrinsic::kPi);
    intrinsic.setVFov(Intrinsic::kPi * kHeight / kWidth);
    return intrinsic;
}

const Intrinsic& benchIntrinsic()
{
    static const Intrinsic intrinsic = makeIntrinsic(ProjectionModel(ProjectionModelType::Equiangular));
    return intrinsic;
}

const Intrinsic& fisheyeIntrinsic()
{
    static const Intrinsic intrinsic = [] {
        ProjectionModel model;
        model.variant() = samples::fisheyeRadial();
        return makeIntrinsic(model);
    }();
    return intrinsic;
}

// 1e-17 is below what OpenCV's root finder keeps as a leading coefficient.
const Intrinsic& negligibleTopIntrinsic()
{
    static const Intrinsic intrinsic = [] {
        GenericRadialSymmetricProjection radial = samples::fisheyeRadial();
        radial.setK(4, 1e-17);
        ProjectionModel model;
        model.variant() = radial;
        return makeIntrinsic(model);
    }();
    return intrinsic;
}

// Distances from 0.5 to 8 m with about one pixel in eight missing, as a real sensor gives.
Matrix<uint16_t, 1> distanceImage()
{
    Matrix<uint16_t, 1> d(kHeight, kWidth);
    cv::Mat view = zb::types::toCvMat(d);
    cv::RNG rng(7);
    rng.fill(view, cv::RNG::UNIFORM, 500, 8000);
    for (int i = 0; i < kPixels / 8; ++i) {
        view.at<uint16_t>(rng.uniform(0, kHeight), rng.uniform(0, kWidth)) = 0;
    }
    return d;
}

// The kit's rays copied into an OpenCV image, as a user without the kit would keep them.
cv::Mat cvRays(const Matrix<Point3d<float>, 1>& rays)
{
    cv::Mat m(kHeight, kWidth, CV_32FC3);
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            const Point3d<float> p = rays(r, c);
            m.at<cv::Vec3f>(r, c) = cv::Vec3f(p.x, p.y, p.z);
        }
    }
    return m;
}

Matrix<Point3d<float>, 1> keptRays()
{
    Matrix<Point3d<float>, 1> rays;
    calcPointcloud(distanceImage(), benchIntrinsic(), rays);
    return rays;
}

void perPixel(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
}

void BM_KitKeptRays(benchmark::State& state)
{
    const Matrix<uint16_t, 1> distance = distanceImage();
    Matrix<Point3d<float>, 1> rays = keptRays();
    for (auto _ : state) {
        Matrix<Point3d<float>, 1> cloud = calcPointcloud(distance, benchIntrinsic(), rays);
        benchmark::DoNotOptimize(cloud.buffer().data());
    }
    perPixel(state);
}

void BM_PlainLoop(benchmark::State& state)
{
    const Matrix<uint16_t, 1> distanceMatrix = distanceImage();
    const cv::Mat distance = zb::types::toCvMat(distanceMatrix);
    const cv::Mat rays = cvRays(keptRays());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto _ : state) {
        cv::Mat cloud(kHeight, kWidth, CV_32FC3);
        for (int r = 0; r < kHeight; ++r) {
            const cv::Vec3f* ray = rays.ptr<cv::Vec3f>(r);
            const uint16_t* d = distance.ptr<uint16_t>(r);
            cv::Vec3f* out = cloud.ptr<cv::Vec3f>(r);
            for (int c = 0; c < kWidth; ++c) {
                out[c] = d[c] == 0 ? cv::Vec3f(nan, nan, nan) : ray[c] * static_cast<float>(d[c]);
            }
        }
        benchmark::DoNotOptimize(cloud.data);
    }
    perPixel(state);
}

// Four pixels a step: the factors (NaN where the distance is 0) spread over the twelve floats of
// four rays.
void BM_Sse2Loop(benchmark::State& state)
{
    const Matrix<uint16_t, 1> distanceMatrix = distanceImage();
    const cv::Mat distance = zb::types::toCvMat(distanceMatrix);
    const cv::Mat rays = cvRays(keptRays());
    const __m128i zero = _mm_setzero_si128();
    const __m128 nan = _mm_set1_ps(std::numeric_limits<float>::quiet_NaN());
    for (auto _ : state) {
        cv::Mat cloud(kHeight, kWidth, CV_32FC3);
        for (int r = 0; r < kHeight; ++r) {
            const float* ray = rays.ptr<float>(r);
            const uint16_t* d = distance.ptr<uint16_t>(r);
            float* out = cloud.ptr<float>(r);
            for (int c = 0; c < kWidth; c += 4) {
                const __m128i d32 = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d + c)), zero);
                const __m128 none = _mm_castsi128_ps(_mm_cmpeq_epi32(d32, zero));
                const __m128 f = _mm_or_ps(_mm_andnot_ps(none, _mm_cvtepi32_ps(d32)), _mm_and_ps(none, nan));
                const float* in = ray + 3 * c;
                float* o = out + 3 * c;
                _mm_storeu_ps(o, _mm_mul_ps(_mm_loadu_ps(in), _mm_shuffle_ps(f, f, _MM_SHUFFLE(1, 0, 0, 0))));
                _mm_storeu_ps(o + 4, _mm_mul_ps(_mm_loadu_ps(in + 4), _mm_shuffle_ps(f, f, _MM_SHUFFLE(2, 2, 1, 1))));
                _mm_storeu_ps(o + 8, _mm_mul_ps(_mm_loadu_ps(in + 8), _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 2))));
            }
        }
        benchmark::DoNotOptimize(cloud.data);
    }
    perPixel(state);
}

void BM_BareOpenCv(benchmark::State& state)
{
    const Matrix<uint16_t, 1> distanceMatrix = distanceImage();
    const cv::Mat distance = zb::types::toCvMat(distanceMatrix);
    const cv::Mat rays = cvRays(keptRays());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto _ : state) {
        cv::Mat scale;
        distance.convertTo(scale, CV_32F);
        cv::Mat scale3;
        cv::merge(std::vector<cv::Mat>{scale, scale, scale}, scale3);
        cv::Mat cloud;
        cv::multiply(rays, scale3, cloud);
        cloud.setTo(cv::Scalar(nan, nan, nan), distance == 0);
        benchmark::DoNotOptimize(cloud.data);
    }
    perPixel(state);
}

void BM_KitFreshRays(benchmark::State& state, const Intrinsic& (*intrinsic)())
{
    const Matrix<uint16_t, 1> distance = distanceImage();
    for (auto _ : state) {
        Matrix<Point3d<float>, 1> cloud = calcPointcloud(distance, intrinsic());
        benchmark::DoNotOptimize(cloud.buffer().data());
    }
    perPixel(state);
}

void BM_PlainReprojectLoop(benchmark::State& state, const Intrinsic& (*intrinsic)())
{
    const Matrix<uint16_t, 1> distanceMatrix = distanceImage();
    const cv::Mat distance = zb::types::toCvMat(distanceMatrix);
    const Intrinsic& in = intrinsic();
    const float fx = float(in.fx()), fy = float(in.fy()), cx = float(in.cx()), cy = float(in.cy());
    const float skew = float(in.skew());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto _ : state) {
        cv::Mat cloud(kHeight, kWidth, CV_32FC3);
        for (int r = 0; r < kHeight; ++r) {
            const uint16_t* d = distance.ptr<uint16_t>(r);
            cv::Vec3f* out = cloud.ptr<cv::Vec3f>(r);
            const float yn = (float(r) - cy) / fy;
            for (int c = 0; c < kWidth; ++c) {
                const float xn = (float(c) - skew * yn - cx) / fx;
                const Point3d<float> ray = reprojectWith(in.projectionModel(), Point2d<float>{xn, yn});
                const float f = float(d[c]);
                out[c] = d[c] == 0 ? cv::Vec3f(nan, nan, nan) : cv::Vec3f(ray.x * f, ray.y * f, ray.z * f);
            }
        }
        benchmark::DoNotOptimize(cloud.data);
    }
    perPixel(state);
}

void registerAll()
{
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"Kit/calcPointcloud/keptRays", BM_KitKeptRays},
        {"Baseline/plainLoop/keptRays", BM_PlainLoop},
        {"Baseline/sse2Loop/keptRays", BM_Sse2Loop},
        {"Baseline/bareOpenCv/keptRays", BM_BareOpenCv},
    };
    for (const auto& run : runs) {
        benchmark::RegisterBenchmark(run.first, run.second)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    const std::pair<std::string, const Intrinsic& (*)()> models[] = {
        {"", benchIntrinsic},
        {"/fisheye", fisheyeIntrinsic},
        {"/fisheyeNegligibleTop", negligibleTopIntrinsic},
    };
    for (const auto& model : models) {
        benchmark::RegisterBenchmark(("Kit/calcPointcloud/freshRays" + model.first).c_str(), BM_KitFreshRays,
                                     model.second)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("Baseline/plainLoop/freshRays" + model.first).c_str(), BM_PlainReprojectLoop,
                                     model.second)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    registerAll();
    return zb::bench::runWithRatios(
        argc, argv,
        {
            {"Kit/calcPointcloud/keptRays", "Baseline/plainLoop/keptRays"},
            {"Kit/calcPointcloud/keptRays", "Baseline/sse2Loop/keptRays"},
            {"Baseline/bareOpenCv/keptRays", "Baseline/plainLoop/keptRays"},
            {"Kit/calcPointcloud/freshRays", "Baseline/plainLoop/freshRays"},
            {"Kit/calcPointcloud/freshRays/fisheye", "Baseline/plainLoop/freshRays/fisheye"},
            {"Kit/calcPointcloud/freshRays/fisheyeNegligibleTop", "Baseline/plainLoop/freshRays/fisheyeNegligibleTop"},
            {"Kit/calcPointcloud/freshRays/fisheyeNegligibleTop", "Kit/calcPointcloud/freshRays/fisheye"},
        });
}
