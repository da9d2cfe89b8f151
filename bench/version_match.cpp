// Worst-case parse time of crafted version texts: the kit's matcher on texts up to the 256
// characters it accepts, beside std::regex_match with the same pattern, whose backtracking time
// grows fourfold with every two digits and which can only be run on short texts.
// GCC 12 warns about std::function inside <regex> when sanitizers are on; a false positive in
// the standard library's own code.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <benchmark/benchmark.h>

#include <regex>
#include <string>

#include "bench/ratio_reporter.h"
#include "version/version.h"

namespace {

const char* const kPattern = "v([0-9]+).([0-9]+).([0-9]+)-?([0-9]+)*-?([a-z0-9]+)*";

// Families of texts that fail only at their last character, after every way of splitting the
// digits among the groups has been tried, each with `digits` digits. At 256 characters "only
// digits" makes the kit's matcher try nearly every pair of pattern and text position, the most
// it can ever do, so its time there is the worst case.
std::string craftedText(int family, int digits)
{
    switch (family) {
    case 0:
        return "v1.2.3-" + std::string(digits, '7') + "!";
    case 1: {
        const std::string run(digits / 3, '1');
        return "v" + run + "." + run + "." + run + "!";
    }
    default:
        return "v" + std::string(digits, '1') + "!";
    }
}

const char* const kFamilyNames[] = {"build digits", "runs between dots", "only digits"};

void BM_VersionParse(benchmark::State& state)
{
    const std::string text = craftedText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        zb::Version v(text);
        benchmark::DoNotOptimize(v);
    }
    state.SetLabel(std::string(kFamilyNames[state.range(0)]) + ", " + std::to_string(text.size()) + " characters");
}

void BM_StdRegexMatch(benchmark::State& state)
{
    const std::string text = craftedText(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    const std::regex re(kPattern);
    for (auto _ : state) {
        std::smatch m;
        benchmark::DoNotOptimize(std::regex_match(text, m, re));
    }
    state.SetLabel(std::string(kFamilyNames[state.range(0)]) + ", " + std::to_string(text.size()) + " characters");
}

// The longest texts of each family that the kit still parses.
const int kLongest[] = {248, 252, 254};

void kitArguments(benchmark::internal::Benchmark* b)
{
    for (int family = 0; family < 3; ++family) {
        for (int digits : {12, 18})
            b->Args({family, digits});
        b->Args({family, kLongest[family]});
    }
}

// Only lengths at which the standard matcher ends in reasonable time; its cost at the kit's
// longest texts is far beyond what a benchmark can wait for.
void regexArguments(benchmark::internal::Benchmark* b)
{
    for (int family = 0; family < 3; ++family) {
        for (int digits : {12, 18})
            b->Args({family, digits});
    }
}

BENCHMARK(BM_VersionParse)->Apply(kitArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdRegexMatch)->Apply(regexArguments)->Unit(benchmark::kMicrosecond);

// A text far beyond the bound is refused at once.
void BM_VersionParseHugeText(benchmark::State& state)
{
    const std::string text = "v1.2.3-" + std::string(100000, '7') + "!";
    for (auto _ : state) {
        zb::Version v(text);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_VersionParseHugeText)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // The kit beside the standard matcher on every text both of them run.
    zb::bench::RatioPairs pairs;
    for (int family = 0; family < 3; ++family) {
        for (int digits : {12, 18}) {
            const std::string args = "/" + std::to_string(family) + "/" + std::to_string(digits);
            pairs.emplace_back("BM_VersionParse" + args, "BM_StdRegexMatch" + args);
        }
    }
    return zb::bench::runWithRatios(argc, argv, pairs);
}
