#pragma once

// A console reporter that also keeps, for each benchmark, its median run (or
// its only run when there are no repetitions), so a program can print ratios
// between benchmarks measured in the same run.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench
{
struct Median
{
    double secondsPerIteration = 0; // real time
    double bytesPerSecond = 0;      // 0 when the benchmark counts no bytes
    std::map<std::string, double> counters;
};

class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single)
                continue;
            // The name as registered, without the suffixes the library adds
            // ("/real_time", "/iterations:1", ...).
            const std::string& name = run.run_name.function_name;
            Median& m = medians[name];
            m.secondsPerIteration = run.GetAdjustedRealTime() * secondsPer(run.time_unit);
            for (const auto& [name, counter] : run.counters)
                m.counters[name] = counter.value;
            const auto bytes = run.counters.find("bytes_per_second");
            m.bytesPerSecond = bytes != run.counters.end() ? bytes->second.value : 0;
        }
    }

    const Median* find(const std::string& name) const
    {
        const auto it = medians.find(name);
        return it == medians.end() ? nullptr : &it->second;
    }

private:
    static double secondsPer(benchmark::TimeUnit unit)
    {
        switch (unit)
        {
        case benchmark::kNanosecond:
            return 1e-9;
        case benchmark::kMicrosecond:
            return 1e-6;
        case benchmark::kMillisecond:
            return 1e-3;
        case benchmark::kSecond:
            return 1;
        }
        return 1;
    }

    std::map<std::string, Median> medians;
};

// Runs the registered benchmarks with defaults suited to a busy two-core
// machine (five repetitions in random order, so a slow spell does not fall
// on one benchmark alone; medians reported); flags given on the command
// line come later and win.
inline void runWithDefaults(int argc, char** argv, MedianReporter& reporter, const char* minTime)
{
    std::vector<std::string> storage = {argv[0], "--benchmark_repetitions=5",
                                        "--benchmark_report_aggregates_only=true",
                                        "--benchmark_enable_random_interleaving=true",
                                        std::string("--benchmark_min_time=") + minTime};
    for (int i = 1; i < argc; ++i)
        storage.emplace_back(argv[i]);
    std::vector<char*> args;
    for (auto& s : storage)
        args.push_back(s.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
} // namespace bench
