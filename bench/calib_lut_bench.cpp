// Look-up tables for a 1280x720 image: building the table that rectifies a fisheye camera into a
// pinhole view, and applying a cached table to a colour frame.
//
// Build: the kit's makeLut (and the float table a cache holds) beside OpenCV's
// cv::fisheye::initUndistortRectifyMap for the same fisheye polynomial and pinhole camera, the
// call a user without the kit would make. Both run with OpenCV set to one thread, since OpenCV's
// call uses one; makeLut on all of OpenCV's threads runs as well, for its own time.
// Apply: fetching the table from a LutCache of eight entries (the wanted one last, so the lookup
// compares every key) and remapping the frame, beside cv::remap with a map the caller keeps.
// The summary gives each kit run's time relative to its baseline.

#include "bench/ratio_reporter.h"
#include "calib/lut.h"
#include "calib/lut_cache.h"
#include "calib/tests/sample_models.h"

#include <benchmark/benchmark.h>
#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <string>
#include <vector>

namespace {

using namespace zb::calib;
using zb::types::Matrix;
using zb::types::Point2d;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kPixels = kWidth * kHeight;
constexpr double kFisheyeFocal = 407.0;
constexpr double kPinholeFocal = 500.0;

// The sample fisheye polynomial, which is OpenCV's fisheye model with D = (k1, k2).
Camera fisheye()
{
    Intrinsic in(ProjectionModelType::GenericRadialSymmetric, kWidth, kHeight);
    in.projectionModel().variant() = samples::fisheyeRadial();
    in.setFx(kFisheyeFocal);
    in.setFy(kFisheyeFocal);
    in.setCx((kWidth - 1) / 2.0);
    in.setCy((kHeight - 1) / 2.0);
    Camera c;
    c.setIntrinsic(in);
    return c;
}

Camera pinhole()
{
    Intrinsic in(ProjectionModelType::Perspective, kWidth, kHeight);
    in.setFx(kPinholeFocal);
    in.setFy(kPinholeFocal);
    in.setCx((kWidth - 1) / 2.0);
    in.setCy((kHeight - 1) / 2.0);
    Camera c;
    c.setIntrinsic(in);
    return c;
}

Matrix<Point2d<double>, 1> pixelGrid()
{
    Matrix<Point2d<double>, 1> grid(kHeight, kWidth);
    for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < kWidth; ++c) {
            grid(r, c) = Point2d<double>{double(c), double(r)};
        }
    }
    return grid;
}

LutCache::Table toFloat(const Matrix<Point2d<double>, 1>& table)
{
    LutCache::Table out(table.rows(), table.cols());
    const Point2d<double>* in = table.row(0);
    Point2d<float>* o = out.row(0);
    for (std::size_t i = 0; i < table.rows() * table.cols(); ++i) {
        o[i] = Point2d<float>{float(in[i].x), float(in[i].y)};
    }
    return out;
}

// An OpenCV view of a float table, for cv::remap.
cv::Mat cvView(const LutCache::Table& table)
{
    return cv::Mat(int(table.rows()), int(table.cols()), CV_32FC2, const_cast<Point2d<float>*>(table.row(0)),
                   table.strideY() * sizeof(Point2d<float>));
}

cv::Mat frame()
{
    cv::Mat image(kHeight, kWidth, CV_8UC3);
    cv::randu(image, 0, 255);
    return image;
}

void perPixel(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
}

// OpenCV, and with it the kit's tables, on the benchmark's thread alone while it lives.
class OneThread {
public:
    OneThread() : m_before(cv::getNumThreads()) { cv::setNumThreads(1); }
    OneThread(const OneThread&) = delete;
    OneThread& operator=(const OneThread&) = delete;
    ~OneThread() { cv::setNumThreads(m_before); }

private:
    int m_before;
};

void BM_KitMakeLutAllThreads(benchmark::State& state)
{
    const Matrix<Point2d<double>, 1> grid = pixelGrid();
    const Camera from = pinhole();
    const Camera to = fisheye();
    for (auto _ : state) {
        Matrix<Point2d<double>, 1> table = makeLut(grid, from, to);
        benchmark::DoNotOptimize(table.buffer().data());
    }
    perPixel(state);
}

void BM_KitMakeLut(benchmark::State& state)
{
    const OneThread oneThread;
    BM_KitMakeLutAllThreads(state);
}

void BM_KitMakeLutFloat(benchmark::State& state)
{
    const OneThread oneThread;
    const Matrix<Point2d<double>, 1> grid = pixelGrid();
    const Camera from = pinhole();
    const Camera to = fisheye();
    for (auto _ : state) {
        LutCache::Table table = toFloat(makeLut(grid, from, to));
        benchmark::DoNotOptimize(table.buffer().data());
    }
    perPixel(state);
}

void BM_FisheyeInitMap(benchmark::State& state)
{
    const OneThread oneThread;
    const cv::Matx33d k(kFisheyeFocal, 0, (kWidth - 1) / 2.0, 0, kFisheyeFocal, (kHeight - 1) / 2.0, 0, 0, 1);
    const cv::Matx33d p(kPinholeFocal, 0, (kWidth - 1) / 2.0, 0, kPinholeFocal, (kHeight - 1) / 2.0, 0, 0, 1);
    const cv::Vec4d d(samples::kFisheyeK1, samples::kFisheyeK2, 0, 0);
    for (auto _ : state) {
        cv::Mat map1;
        cv::Mat map2;
        cv::fisheye::initUndistortRectifyMap(k, d, cv::Matx33d::eye(), p, cv::Size(kWidth, kHeight), CV_32F, map1,
                                             map2);
        benchmark::DoNotOptimize(map1.data);
    }
    perPixel(state);
}

void BM_KitCachedRemap(benchmark::State& state)
{
    const LutCache::Table table = toFloat(makeLut(pixelGrid(), pinhole(), fisheye()));
    LutCache cache;
    for (int i = 0; i < 7; ++i) {
        Camera other = fisheye();
        other.extrinsic().setC(zb::types::Mat<double, 3, 1>{60.0 * (i + 1), 0, 0});
        cache.put(LutCache::Key{pinhole(), other}, table);
    }
    const LutCache::Key key{pinhole(), fisheye()};
    cache.put(key, table);
    const cv::Mat src = frame();
    cv::Mat dst(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        const LutCache::Table t = cache.get(key);
        cv::remap(src, dst, cvView(t), cv::noArray(), cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
    perPixel(state);
}

void BM_Remap(benchmark::State& state)
{
    const LutCache::Table table = toFloat(makeLut(pixelGrid(), pinhole(), fisheye()));
    const cv::Mat map = cvView(table).clone();
    const cv::Mat src = frame();
    cv::Mat dst(kHeight, kWidth, CV_8UC3);
    for (auto _ : state) {
        cv::remap(src, dst, map, cv::noArray(), cv::INTER_LINEAR);
        benchmark::DoNotOptimize(dst.data);
    }
    perPixel(state);
}

void registerAll()
{
    const std::pair<const char*, void (*)(benchmark::State&)> runs[] = {
        {"Kit/makeLut", BM_KitMakeLut},
        {"Kit/makeLut+floatTable", BM_KitMakeLutFloat},
        {"Kit/makeLut/allThreads", BM_KitMakeLutAllThreads},
        {"Baseline/cv::fisheye::initUndistortRectifyMap", BM_FisheyeInitMap},
        {"Kit/LutCache::get+cv::remap", BM_KitCachedRemap},
        {"Baseline/cv::remap", BM_Remap},
    };
    for (const auto& run : runs) {
        benchmark::RegisterBenchmark(run.first, run.second)->Unit(benchmark::kMillisecond)->UseRealTime();
    }
}

}  // namespace

int main(int argc, char** argv)
{
    registerAll();
    return zb::bench::runWithRatios(argc, argv,
                                    {
                                        {"Kit/makeLut", "Baseline/cv::fisheye::initUndistortRectifyMap"},
                                        {"Kit/makeLut+floatTable", "Baseline/cv::fisheye::initUndistortRectifyMap"},
                                        {"Kit/makeLut/allThreads", "Baseline/cv::fisheye::initUndistortRectifyMap"},
                                        {"Kit/LutCache::get+cv::remap", "Baseline/cv::remap"},
                                    });
}
