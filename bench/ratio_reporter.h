#pragma once

// The closing summary every benchmark program of the kit prints: each kit run's time divided by
// the time of the baseline it is measured against, after the usual table.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace zb::bench {

// A kit run's name and the name of its baseline run.
using RatioPairs = std::vector<std::pair<std::string, std::string>>;

// Console table plus one line "<kit> / <baseline>: <ratio>" per pair whose both runs ran, of their
// medians when the runs are repeated; runs left out by --benchmark_filter, failed or empty simply
// drop their lines. A run is found by its full name or by its name and arguments alone, without
// the "/real_time", "/threads:..." and similar parts the library appends, so pairs need not
// repeat how a run is timed.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain columns: the output is mostly read from logs, where colour codes are noise.
    explicit RatioReporter(RatioPairs pairs) : ConsoleReporter(OO_Tabular), m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((run.run_type != Run::RT_Iteration && !median) || run.error_occurred || run.iterations <= 0) {
                continue;
            }
            const double seconds = run.GetAdjustedRealTime();
            std::string shortName = run.run_name.function_name;
            if (!run.run_name.args.empty()) {
                shortName += "/" + run.run_name.args;
            }
            std::map<std::string, double>& into = median ? m_medians : m_seconds;
            into[run.run_name.str()] = seconds;
            into[shortName] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        bool first = true;
        // With repetitions, the ratio of the medians rather than of the last repetitions.
        const std::map<std::string, double>& seconds = m_medians.empty() ? m_seconds : m_medians;
        for (const auto& [kit, baseline] : m_pairs) {
            const auto run = seconds.find(kit);
            const auto base = seconds.find(baseline);
            if (run == seconds.end() || base == seconds.end() || base->second <= 0) {
                continue;
            }
            if (first) {
                out << "\nTime relative to the baseline (below 1: the kit is faster):\n";
                first = false;
            }
            char ratio[32];
            std::snprintf(ratio, sizeof ratio, "%.4g", run->second / base->second);
            out << kit << " / " << baseline << ": " << ratio << '\n';
        }
        out.flush();
    }

private:
    RatioPairs m_pairs;
    std::map<std::string, double> m_seconds;
    std::map<std::string, double> m_medians;
};

// The whole main() of a benchmark program once its runs are registered (or declared with
// BENCHMARK); what a program must clean up after its runs it does after this returns.
inline int runWithRatios(int argc, char** argv, RatioPairs pairs)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace zb::bench
