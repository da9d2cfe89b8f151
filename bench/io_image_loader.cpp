// 1280x720 colour images replayed from a directory by an "ImageSequenceLoader" node, beside the
// calls a user without the kit would make: cv::imread and cv::cvtColor to red-green-blue. The
// node's figure is the time between two images arriving from its worker thread.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/ratio_reporter.h"
#include "framework/input.h"
#include "framework/node.h"
#include "io/img_seq.h"

namespace {

using Image = zb::io::ImgSeq::Image;
constexpr int kFiles = 8;
// Indexed by the benchmark argument: 0 is bmp, 1 is png. The extension also tells imwrite which
// encoder to use and keeps the two directories apart.
const char* const kExtensions[] = {".bmp", ".png"};

// A directory per format with kFiles images: smooth shading with some noise, as a camera gives.
std::string directory(int format)
{
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("zb_io_bench_loader" + std::string(kExtensions[format]))).string();
    // The library may call a benchmark function several times while it settles on an iteration
    // count, so the images are encoded on the first call and reused afterwards.
    if (std::filesystem::exists(dir))
        return dir;
    std::filesystem::create_directories(dir);
    cv::RNG rng(5);
    for (int i = 0; i < kFiles; ++i) {
        cv::Mat image(720, 1280, CV_8UC3);
        for (int r = 0; r < image.rows; ++r) {
            for (int c = 0; c < image.cols; ++c) {
                image.at<cv::Vec3b>(r, c) = cv::Vec3b(static_cast<uchar>((r + i * 10) / 3), static_cast<uchar>(c / 5),
                                                      static_cast<uchar>((r + c) / 8 + rng.uniform(0, 8)));
            }
        }
        // Names run from 1000 to 8000; with equal digit counts, sorting them as text or as numbers
        // gives the same order.
        cv::imwrite(dir + "/" + std::to_string(1000 * (i + 1)) + kExtensions[format], image);
    }
    return dir;
}

void BM_LoaderNode(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    zb::Node<zb::io::ImgSeq> node;
    node.body().setDirectory(directory(format));
    zb::NodeBase sinkNode;
    std::mutex mutex;
    std::condition_variable arrived;
    long long count = 0;
    auto* sink = zb::createInput<Image>(sinkNode, "in", [&](const std::shared_ptr<zb::Message<Image>>&) {
        {
            // The callback changes count only under the mutex. The lock ends before notify_one, so
            // the woken thread does not run straight into a held mutex.
            std::lock_guard<std::mutex> lock(mutex);
            ++count;
        }
        arrived.notify_one();
    });
    node.output("image")->connect(*sink);
    node.init();
    node.start();
    long long seen = 0;
    {
        // Waits for the first image before timing begins, so start-up and the first load are not
        // measured.
        std::unique_lock<std::mutex> lock(mutex);
        arrived.wait(lock, [&] { return count > 0; });
        seen = count;
    }
    for (auto _ : state) {
        std::unique_lock<std::mutex> lock(mutex);
        // The condition also holds for an image that came before this wait, so no wake-up is lost.
        // With seen 3 and count 5 the wait returns at once, seen becomes 5, and the next pass
        // waits for the sixth image.
        arrived.wait(lock, [&] { return count > seen; });
        seen = count;
    }
    // The callback holds references to mutex, arrived and count, so the node is stopped while they
    // still exist.
    node.stop();
}
// Wall-clock time is needed because the measuring thread mostly sleeps in the wait and uses little
// CPU time itself.
BENCHMARK(BM_LoaderNode)->Arg(0)->ArgName("bmp")->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareImreadCvtColor(benchmark::State& state)
{
    const int format = static_cast<int>(state.range(0));
    const std::string dir = directory(format);
    int i = 0;
    cv::Mat rgb;  // kept from image to image, as a careful user would
    for (auto _ : state) {
        const cv::Mat bgr =
            cv::imread(dir + "/" + std::to_string(1000 * (i + 1)) + kExtensions[format], cv::IMREAD_COLOR);
        cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
        benchmark::DoNotOptimize(rgb.data);
        i = (i + 1) % kFiles;
    }
}
BENCHMARK(BM_BareImreadCvtColor)->Arg(0)->ArgName("bmp")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoaderNode)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareImreadCvtColor)->Arg(1)->ArgName("png")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // ArgName makes the run names end in bmp:0 or png:1, and these pairs must spell them the same
    // way, or the ratio line is silently left out.
    const int result = zb::bench::runWithRatios(argc, argv,
                                                {
                                                    {"BM_LoaderNode/bmp:0", "BM_BareImreadCvtColor/bmp:0"},
                                                    {"BM_LoaderNode/png:1", "BM_BareImreadCvtColor/png:1"},
                                                });
    for (int format = 0; format < 2; ++format) {
        std::error_code error;
        std::filesystem::remove_all(directory(format), error);
    }
    return result;
}
