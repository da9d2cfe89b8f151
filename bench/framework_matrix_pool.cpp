// A stream of equally sized 1280x720 frames: matrices made and dropped through the memory pool
// against the plain new/delete of the same bytes that a user would otherwise write. A pipeline
// holds a few frames at once, so each step makes a frame and drops the oldest of kInFlight.
//
// The matrix zero-fills its values, so its baseline value-initialises its array too; the
// allocation-only pair shows what the pool itself saves.

#include "bench/ratio_reporter.h"
#include "framework/matrix.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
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
    std::string pooled;
    std::string plain;
};

const std::vector<Pair> kPairs = {
    {"colour/pooled Matrix", "colour/new[]() delete[]"},           // colour frame uint8 x3
    {"distance/pooled Matrix", "distance/new[]() delete[]"},       // distance frame uint16
    {"bytes/pool allocate release", "bytes/operator new delete"},  // allocation only, colour bytes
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

    zb::bench::RatioPairs pairs;
    for (const Pair& pair : kPairs) {
        pairs.emplace_back(pair.pooled, pair.plain);
    }
    return zb::bench::runWithRatios(argc, argv, pairs);
}
