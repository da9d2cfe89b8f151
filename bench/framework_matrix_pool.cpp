// A stream of equally sized 1280x720 frames: matrices made and dropped through the memory pool
// against the plain new/delete of the same bytes that a user would otherwise write. A pipeline
// holds a few frames at once, so each step makes a frame and drops the oldest of kInFlight.
//
// The matrix zero-fills its values, so its baseline value-initialises its array too; the
// allocation-only pair shows what the pool itself saves.

#include "framework/matrix.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdio>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kRows = 720;
constexpr std::size_t kCols = 1280;
constexpr std::size_t kInFlight = 4;

template <typename T, int C>
constexpr std::size_t frameBytes()
{
    return kRows * kCols * C * sizeof(T);
}

template <typename T, int C>
void pooledMatrix(benchmark::State& state)
{
    std::array<zb::types::Matrix<T, C>, kInFlight> frames;
    std::size_t next = 0;
    for (auto _ : state) {
        frames[next] = zb::types::Matrix<T, C>(kRows, kCols);
        benchmark::DoNotOptimize(frames[next].buffer().data());
        benchmark::ClobberMemory();
        next = (next + 1) % kInFlight;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frameBytes<T, C>()));
}

template <typename T, int C>
void newDeleteArray(benchmark::State& state)
{
    std::array<std::unique_ptr<T[]>, kInFlight> frames;
    std::size_t next = 0;
    for (auto _ : state) {
        frames[next].reset(new T[kRows * kCols * C]());
        benchmark::DoNotOptimize(frames[next].get());
        benchmark::ClobberMemory();
        next = (next + 1) % kInFlight;
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * frameBytes<T, C>()));
}

void poolAllocateRelease(benchmark::State& state)
{
    auto& pool = zb::globalMemoryPool();
    std::array<char*, kInFlight> frames{};
    for (char*& frame : frames) {
        frame = pool.allocate(frameBytes<zb::uint8, 3>());
    }
    std::size_t next = 0;
    for (auto _ : state) {
        pool.release(frames[next]);
        frames[next] = pool.allocate(frameBytes<zb::uint8, 3>());
        benchmark::DoNotOptimize(frames[next]);
        next = (next + 1) % kInFlight;
    }
    for (char* frame : frames) {
        pool.release(frame);
    }
}

void newDeleteBytes(benchmark::State& state)
{
    std::array<char*, kInFlight> frames{};
    for (char*& frame : frames) {
        frame = static_cast<char*>(::operator new(frameBytes<zb::uint8, 3>()));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        ::operator delete(frames[next]);
        frames[next] = static_cast<char*>(::operator new(frameBytes<zb::uint8, 3>()));
        benchmark::DoNotOptimize(frames[next]);
        next = (next + 1) % kInFlight;
    }
    for (char* frame : frames) {
        ::operator delete(frame);
    }
}

struct Pair {
    std::string name;
    std::string pooled;
    std::string plain;
};

const std::vector<Pair> kPairs = {
    {"colour frame uint8 x3", "colour/pooled Matrix", "colour/new[]() delete[]"},
    {"distance frame uint16", "distance/pooled Matrix", "distance/new[]() delete[]"},
    {"allocation only, colour bytes", "bytes/pool allocate release", "bytes/operator new delete"},
};

// Keeps each run's time per iteration so that the pairs' ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter() : ConsoleReporter(OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                m_seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printRatios() const
    {
        std::printf("\nratio = pooled time / plain time (below 1: the pool is faster)\n");
        for (const Pair& pair : kPairs) {
            const auto pooled = m_seconds.find(pair.pooled);
            const auto plain = m_seconds.find(pair.plain);
            if (pooled == m_seconds.end() || plain == m_seconds.end() || plain->second <= 0) {
                continue;
            }
            std::printf("%-32s ratio %.3f\n", pair.name.c_str(), pooled->second / plain->second);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, double> m_seconds;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark(kPairs[0].pooled.c_str(), pooledMatrix<zb::uint8, 3>);
    benchmark::RegisterBenchmark(kPairs[0].plain.c_str(), newDeleteArray<zb::uint8, 3>);
    benchmark::RegisterBenchmark(kPairs[1].pooled.c_str(), pooledMatrix<zb::uint16, 1>);
    benchmark::RegisterBenchmark(kPairs[1].plain.c_str(), newDeleteArray<zb::uint16, 1>);
    benchmark::RegisterBenchmark(kPairs[2].pooled.c_str(), poolAllocateRelease);
    benchmark::RegisterBenchmark(kPairs[2].plain.c_str(), newDeleteBytes);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
