// A 1280x720 image through a colour-map node, beside the same OpenCV calls made directly into a
// preallocated image, as a user without the kit would write them: a distance image as it is,
// the same equalised, and a floating-point image.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ratio_reporter.h"
#include "framework/input.h"
#include "framework/node.h"
#include "imgproc/color_map.h"

namespace {

using Color = zb::types::Matrix<zb::uint8, 3>;
constexpr int kRows = 720;
constexpr int kCols = 1280;
// Both ends serve twice: as bounds of the random pixels and as the range mapped onto the colours,
// so the input spans the whole map. They must be exact in uint16 as well as float.
constexpr double kMin = 500;
constexpr double kMax = 8000;

template <typename T>
zb::types::Matrix<T, 1> scene()
{
    zb::types::Matrix<T, 1> image(kRows, kCols);
    // The values are written through the matrix header that toCvMat returns, so it has to share
    // the image's memory. OpenCV's default generator is not reseeded, so each call draws different
    // pixels from the same uniform range.
    cv::randu(zb::types::toCvMat(image), kMin, kMax);
    return image;
}

template <typename T>
void runNode(benchmark::State& state, bool equalize)
{
    using Input = zb::types::Matrix<T, 1>;
    zb::Node<zb::imgproc::ColorMap<T>> node;
    node.body().setRange({static_cast<T>(kMin), static_cast<T>(kMax)});
    node.body().setHistogramEqualizationEnabled(equalize);
    zb::NodeBase sinkNode;
    std::shared_ptr<zb::Message<Color>> last;
    // The handler stores each result in a variable outside the loop, so the output message
    // outlives the handler call until the loop drops it.
    auto* sink =
        zb::createInput<Color>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Color>>& m) { last = m; });
    node.output("dst")->connect(*sink);
    const Input image = scene<T>();
    zb::InputBase* src = node.input("src");
    for (auto _ : state) {
        // Wrapping the image in a message is part of the timed work; making the random image is
        // not.
        src->receive(zb::Message<Input>::create(0, image));
        last.reset();  // as a display would drop the frame it has shown
    }
}

template <typename T>
void runBareOpenCv(benchmark::State& state, bool equalize)
{
    const auto image = scene<T>();
    const cv::Mat src = zb::types::toCvMat(image);
    cv::Mat color(kRows, kCols, CV_8UC3);
    // Linear map of kMin..kMax onto 0..255: alpha is 255 / 7500 = 0.034 and the offset -17, so 500
    // gives 0, 2000 gives 51 and 8000 gives 255.
    const double alpha = 255.0 / (kMax - kMin);
    for (auto _ : state) {
        // Declared inside the loop, so its allocation is timed in every iteration, unlike that of
        // the colour image.
        cv::Mat gray;
        src.convertTo(gray, CV_8U, alpha, -kMin * alpha);
        // equalizeHist takes only 8-bit single-channel images, so it has to follow the conversion.
        if (equalize)
            cv::equalizeHist(gray, gray);
        cv::applyColorMap(gray, color, cv::COLORMAP_JET);
        benchmark::DoNotOptimize(color.data);
    }
}

void BM_ColorMapNode(benchmark::State& state)
{
    runNode<zb::uint16>(state, false);
}
void BM_BareOpenCv(benchmark::State& state)
{
    runBareOpenCv<zb::uint16>(state, false);
}
void BM_ColorMapNodeEqualized(benchmark::State& state)
{
    runNode<zb::uint16>(state, true);
}
void BM_BareOpenCvEqualized(benchmark::State& state)
{
    runBareOpenCv<zb::uint16>(state, true);
}
void BM_ColorMapNodeFloat(benchmark::State& state)
{
    runNode<float>(state, false);
}
void BM_BareOpenCvFloat(benchmark::State& state)
{
    runBareOpenCv<float>(state, false);
}
// These macros register the runs during static initialisation, before main starts, under the bare
// function names.
BENCHMARK(BM_ColorMapNode)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenCv)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorMapNodeEqualized)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenCvEqualized)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ColorMapNodeFloat)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareOpenCvFloat)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Each pair holds a node run and then its baseline, spelled exactly as registered; renaming a
    // function means changing its string here too.
    return zb::bench::runWithRatios(argc, argv,
                                    {{"BM_ColorMapNode", "BM_BareOpenCv"},
                                     {"BM_ColorMapNodeEqualized", "BM_BareOpenCvEqualized"},
                                     {"BM_ColorMapNodeFloat", "BM_BareOpenCvFloat"}});
}
