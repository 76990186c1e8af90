// A main for benches that measure an operation beside a reference: the console output of Google Benchmark,
// and for each pair, once both have run, a line with the ratio of the two and the goal it is held to.
//
// A rate ratio is reference time / operation time (1.0x: the operation runs as fast as the reference, higher is
// better); a cost ratio is operation time / reference time (how many times the reference it costs, lower is
// better); a time limit compares the operation's time per iteration with a fixed figure in milliseconds.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace Corvane::Bench {

struct Ratio {
    enum class Kind { Rate, Cost, TimeLimitMs };
    const char *operation;
    const char *reference; // unused for a time limit
    Kind kind;
    double goal;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Ratio> ratios)
        : benchmark::ConsoleReporter(::isatty(::fileno(stdout)) != 0 ? OO_Color : OO_None), _ratios(std::move(ratios))
    {
    }

    void ReportRuns(const std::vector<Run> &reports) override
    {
        benchmark::ConsoleReporter::ReportRuns(reports);
        for (const Run &run : reports) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) {
                continue;
            }
            const std::string name = familyAndArguments(run.benchmark_name());
            _secondsPerIteration[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
            _cpuSecondsPerIteration[name] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            for (const Ratio &ratio : _ratios) {
                if (name == ratio.operation || (ratio.kind != Ratio::Kind::TimeLimitMs && name == ratio.reference)) {
                    print(ratio);
                }
            }
        }
    }

private:
    // The name without the run options that Google Benchmark appends ("/min_time:2.000", "/real_time").
    static std::string familyAndArguments(const std::string &name)
    {
        static const char *const options[] = {"min_time:",   "real_time", "manual_time", "process_time",
                                              "iterations:", "repeats:",  "threads:"};
        std::string kept;
        std::size_t start = 0;
        while (start <= name.size()) {
            std::size_t end = name.find('/', start);
            if (end == std::string::npos) {
                end = name.size();
            }
            const std::string part = name.substr(start, end - start);
            bool option = false;
            for (const char *prefix : options) {
                option = option || part.rfind(prefix, 0) == 0;
            }
            if (!option) {
                kept += (kept.empty() ? "" : "/") + part;
            }
            start = end + 1;
        }
        return kept;
    }

    void print(const Ratio &ratio)
    {
        const auto operation = _secondsPerIteration.find(ratio.operation);
        if (operation == _secondsPerIteration.end() || operation->second <= 0) {
            return;
        }
        std::FILE *out = stdout;
        std::fflush(out);
        if (ratio.kind == Ratio::Kind::TimeLimitMs) {
            const double ms = operation->second * 1000.0;
            std::fprintf(out, "  ratio %s: %.3f ms per iteration (goal <= %.1f ms) %s\n", ratio.operation, ms,
                         ratio.goal, ms <= ratio.goal ? "ok" : "MISSED");
            std::fflush(out);
            return;
        }
        const auto reference = _secondsPerIteration.find(ratio.reference);
        if (reference == _secondsPerIteration.end() || reference->second <= 0) {
            return;
        }
        const double operationCpu = _cpuSecondsPerIteration[ratio.operation];
        const double referenceCpu = _cpuSecondsPerIteration[ratio.reference];
        if (ratio.kind == Ratio::Kind::Rate) {
            const double value = reference->second / operation->second;
            const double cpu = operationCpu > 0 ? referenceCpu / operationCpu : 0;
            std::fprintf(out, "  ratio %s: %.2fx the rate of %s (goal >= %.2fx) %s; own thread's CPU %.2fx\n",
                         ratio.operation, value, ratio.reference, ratio.goal, value >= ratio.goal ? "ok" : "MISSED",
                         cpu);
        } else {
            const double value = operation->second / reference->second;
            const double cpu = referenceCpu > 0 ? operationCpu / referenceCpu : 0;
            std::fprintf(out, "  ratio %s: %.2fx the time of %s (goal <= %.2fx) %s; own thread's CPU %.2fx\n",
                         ratio.operation, value, ratio.reference, ratio.goal, value <= ratio.goal ? "ok" : "MISSED",
                         cpu);
        }
        std::fflush(out);
    }

    std::vector<Ratio> _ratios;
    std::map<std::string, double> _secondsPerIteration;
    // CPU time of the benchmark's own thread: steadier than wall time on a busy machine, without the peer's work.
    std::map<std::string, double> _cpuSecondsPerIteration;
};

// As BENCHMARK_MAIN, with the ratio lines; another output format than the console's runs without them.
inline int runWithRatios(int argc, char **argv, std::vector<Ratio> ratios)
{
    bool console = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0) {
            console = false;
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    if (console) {
        RatioReporter reporter(std::move(ratios));
        benchmark::RunSpecifiedBenchmarks(&reporter);
    } else {
        benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace Corvane::Bench
