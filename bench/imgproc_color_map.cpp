// A 1280x720 distance image through a "ColorMap16U" node, beside the same OpenCV calls made
// directly into a preallocated image, as a user without the kit would write them.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ratio_reporter.h"
#include "framework/input.h"
#include "framework/node.h"
#include "imgproc/color_map.h"

namespace {

using Depth = zb::types::Matrix<zb::uint16, 1>;
using Color = zb::types::Matrix<zb::uint8, 3>;
constexpr int kRows = 720;
constexpr int kCols = 1280;

Depth scene()
{
    Depth depth(kRows, kCols);
    cv::randu(zb::types::toCvMat(depth), 500, 8000);
    return depth;
}

void BM_ColorMapNode(benchmark::State& state)
{
    zb::Node<zb::imgproc::ColorMap<zb::uint16>> node;
    node.body().setRange({500, 8000});
    zb::NodeBase sinkNode;
    std::shared_ptr<zb::Message<Color>> last;
    auto* sink =
        zb::createInput<Color>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Color>>& m) { last = m; });
    node.output("dst")->connect(*sink);
    const Depth depth = scene();
    zb::InputBase* src = node.input("src");
    for (auto _ : state) {
        src->receive(zb::Message<Depth>::create(0, depth));
        last.reset();  // as a display would drop the frame it has shown
    }
}
BENCHMARK(BM_ColorMapNode)->Unit(benchmark::kMicrosecond);

void BM_BareOpenCv(benchmark::State& state)
{
    const Depth depth = scene();
    const cv::Mat src = zb::types::toCvMat(depth);
    cv::Mat color(kRows, kCols, CV_8UC3);
    const double alpha = 255.0 / (8000 - 500);
    for (auto _ : state) {
        cv::Mat gray;
        src.convertTo(gray, CV_8U, alpha, -500 * alpha);
        cv::applyColorMap(gray, color, cv::COLORMAP_JET);
        benchmark::DoNotOptimize(color.data);
    }
}
BENCHMARK(BM_BareOpenCv)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return zb::bench::runWithRatios(argc, argv, {{"BM_ColorMapNode", "BM_BareOpenCv"}});
}
