#pragma once
// What every benchmark program shares: medians of repetitions, figure lines, interleaved runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Shows the runs as usual and keeps the median real time of each benchmark (in ns).
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so the figure lines stay plain text in a pipe.
    MedianKeeper() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians[run.run_name.function_name] =
                    run.GetAdjustedRealTime() * 1e9 / benchmark::GetTimeUnitMultiplier(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    double Median(const std::string& name) const {
        auto it = medians.find(name);
        return it == medians.end() ? -1 : it->second;
    }
    std::map<std::string, double> medians;
};

// "figure <name>: <measured / baseline>x (goal <= <goal>)"; nothing when either is missing.
inline void PrintRatio(const MedianKeeper& k, const char* figure, const char* measured, const char* baseline,
                       const char* goal) {
    double m = k.Median(measured), b = k.Median(baseline);
    if (m < 0 || b <= 0) return;
    std::printf("figure %s: %.2fx (goal <= %s)\n", figure, m / b, goal);
}

// Initialises Google Benchmark with the repetitions of all benchmarks shuffled together, so a
// slow patch of the disk or the machine falls on a figure and its baseline alike. A flag given
// on the command line wins. False when the arguments were not understood.
inline bool InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static std::string interleave = "--benchmark_enable_random_interleaving=true";
    bool given = false;
    for (char* a : args) given = given || std::string(a).rfind("--benchmark_enable_random_interleaving", 0) == 0;
    if (!given) args.insert(args.begin() + 1, interleave.data());
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace bench
