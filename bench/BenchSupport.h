#pragma once
// What every benchmark program shares: medians of repetitions, figure lines, interleaved runs.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

// Every figure is the median of this many repetitions of at least this long each.
constexpr int kRepetitions = 9;
constexpr double kMinSeconds = 0.2;

// Registers a benchmark measured in real time over the repetitions, reporting their aggregates.
inline benchmark::internal::Benchmark* RegisterRepeated(const char* name, void (*fn)(benchmark::State&),
                                                        benchmark::TimeUnit unit = benchmark::kNanosecond) {
    return benchmark::RegisterBenchmark(name, fn)
        ->Unit(unit)
        ->UseRealTime()
        ->MinTime(kMinSeconds)
        ->Repetitions(kRepetitions)
        ->ReportAggregatesOnly(true);
}

// A fresh folder under the system's temporary folder; empty when it cannot be made.
inline std::filesystem::path MakeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return {};
    }
    return pattern;
}

}  // namespace bench
