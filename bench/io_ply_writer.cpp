// One 1280x720 coloured point cloud written as an ASCII PLY file by a "PointCloudWriter" node,
// beside the writers a user without the kit would write: fprintf, and an std::ofstream.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "bench/ratio_reporter.h"
#include "framework/node.h"
#include "io/pcl_writer.h"

namespace {

using Cloud = zb::io::PCLWriter::Cloud;
using Image = zb::io::PCLWriter::Image;
using P = zb::types::Point3d<float>;
constexpr int kRows = 720;
constexpr int kCols = 1280;
// 15000 squared: with coordinates in millimetres, a limit of 15 m. The farthest point the scene
// can hold, about (-7314, -4114, 8000), has a squared distance near 1.34e8, so only the NaN pixels
// are dropped.
constexpr float kMaxDistSq = 2.25e8f;

// A scene 0.5 to 8 m away, with one pixel in ten without a distance.
struct Scene {
    Scene() : cloud(kRows, kCols), image(kRows, kCols)
    {
        cv::RNG rng(3);
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t c = 0; c < kCols; ++c) {
                const float z = static_cast<float>(rng.uniform(500.0, 8000.0));
                // Pinhole projection in reverse, with a focal length of 700 pixels and the centre
                // at column 640, row 360: column 990 at z = 1400 gives x = 350 * 1400 / 700 = 700.
                cloud(r, c) = rng.uniform(0, 10) == 0 ? P{NAN, NAN, NAN}
                                                      : P{(static_cast<float>(c) - 640) * z / 700,
                                                          (static_cast<float>(r) - 360) * z / 700, z};
            }
        }
        cv::randu(zb::types::toCvMat(image), 0, 256);
    }
    Cloud cloud;
    Image image;
};

const Scene& scene()
{
    // Built on the first call and then shared, so all three benchmarks write the same points. Each
    // calls scene() before its loop, which keeps the building out of the timing.
    static const Scene s;
    return s;
}

std::string directory()
{
    static const std::string dir = (std::filesystem::temp_directory_path() / "zb_io_bench_ply").string();
    std::filesystem::create_directories(dir);
    return dir;
}

bool within(const P& p)
{
    const float d = p.x * p.x + p.y * p.y + p.z * p.z;
    // A NaN coordinate makes d NaN, and both comparisons are then false, so points without a
    // distance are rejected here too.
    return d >= 0 && d <= kMaxDistSq;
}

// A PLY header states the number of vertices before the first row, so the baselines need this
// extra pass. Their loops must filter with the same within(), or header and rows would disagree.
std::size_t count(const Cloud& cloud)
{
    std::size_t n = 0;
    for (std::size_t r = 0; r < cloud.rows(); ++r)
        for (std::size_t c = 0; c < cloud.cols(); ++c)
            n += within(cloud(r, c)) ? 1 : 0;
    return n;
}

// Continues the header right after the vertex count. The property order must match the columns of
// each row: x, y, z, red, green, blue.
const char* const kHeaderTail =
    "property float x\nproperty float y\nproperty float z\nproperty uchar red\nproperty uchar green\n"
    "property uchar blue\nelement face 0\nproperty list uchar int vertex_indices\nend_header\n";

void BM_PointCloudWriterNode(benchmark::State& state)
{
    zb::Node<zb::io::PCLWriter> node;
    node.body().setDirectory(directory());
    node.init();
    const auto& s = scene();
    zb::InputBase* pcl = node.input("pcl");
    zb::InputBase* image = node.input("image");
    for (auto _ : state) {
        // Both messages are created inside the loop, so their creation counts towards the node's
        // time.
        pcl->receive(zb::Message<Cloud>::create(0, s.cloud));
        image->receive(zb::Message<Image>::create(1, s.image));
    }
}
BENCHMARK(BM_PointCloudWriterNode)->Unit(benchmark::kMillisecond);

void BM_PlainFprintf(benchmark::State& state)
{
    const auto& s = scene();
    const std::string path = directory() + "/fprintf.ply";
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "w");
        std::fprintf(f, "ply\nformat ascii 1.0\ncomment VCGLIB generated\nelement vertex %zu\n%s", count(s.cloud),
                     kHeaderTail);
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t c = 0; c < kCols; ++c) {
                const P& p = s.cloud(r, c);
                if (!within(p))
                    continue;
                const zb::uint8* px = &s.image(r, c);
                // %g keeps six significant digits, as a stream does by default, so both baselines
                // write the same text: 1234.5678 becomes 1234.57.
                std::fprintf(f, "%g %g %g %d %d %d\n", p.x, p.y, p.z, px[0], px[1], px[2]);
            }
        }
        std::fclose(f);
    }
}
BENCHMARK(BM_PlainFprintf)->Unit(benchmark::kMillisecond);

void BM_PlainOfstream(benchmark::State& state)
{
    const auto& s = scene();
    const std::string path = directory() + "/ofstream.ply";
    for (auto _ : state) {
        // Opening truncates the file of the previous iteration; the destructor flushes and closes
        // it at the end of each pass, inside the timing.
        std::ofstream out(path);
        out << "ply\nformat ascii 1.0\ncomment VCGLIB generated\nelement vertex " << count(s.cloud) << '\n'
            << kHeaderTail;
        for (std::size_t r = 0; r < kRows; ++r) {
            for (std::size_t c = 0; c < kCols; ++c) {
                const P& p = s.cloud(r, c);
                if (!within(p))
                    continue;
                const zb::uint8* px = &s.image(r, c);
                // Without int() the stream would print the colour bytes as characters instead of
                // numbers.
                out << p.x << ' ' << p.y << ' ' << p.z << ' ' << int(px[0]) << ' ' << int(px[1]) << ' ' << int(px[2])
                    << '\n';
            }
        }
    }
}
BENCHMARK(BM_PlainOfstream)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    const int result = zb::bench::runWithRatios(argc, argv,
                                                {
                                                    {"BM_PointCloudWriterNode", "BM_PlainFprintf"},
                                                    {"BM_PointCloudWriterNode", "BM_PlainOfstream"},
                                                });
    std::error_code error;
    // The error_code overload does not throw, so a failed removal leaves the exit code as it was.
    std::filesystem::remove_all(directory(), error);
    return result;
}
