#include "support/Ratios.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace bench_support {

namespace {

struct Ratio {
    std::string label, numerator, denominator;
};

std::vector<Ratio>& Ratios() {
    static std::vector<Ratio> ratios;
    return ratios;
}

// The console table as usual, while keeping each benchmark's real time per iteration.
class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // With repetitions the median stands for the benchmark (on a loaded machine it is
        // what one slow repetition does not move); a single run stands for itself.
        for (const Run& run : runs) {
            const std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                times[name] = run.GetAdjustedRealTime();
                medians.insert(name);
            } else if (run.run_type == Run::RT_Iteration && run.iterations > 0 &&
                       !medians.count(name)) {
                times[name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
    std::set<std::string> medians;
};

} // namespace

void RegisterRatio(std::string label, std::string numerator, std::string denominator) {
    Ratios().push_back({std::move(label), std::move(numerator), std::move(denominator)});
}

} // namespace bench_support

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    bench_support::CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    bool header = false;
    for (const auto& r : bench_support::Ratios()) {
        auto n = reporter.times.find(r.numerator), d = reporter.times.find(r.denominator);
        if (n == reporter.times.end() || d == reporter.times.end() || d->second <= 0) continue;
        if (!header) std::printf("\nRatios (real time):\n");
        header = true;
        std::printf("  %-48s %8.2f  (%s / %s)\n", r.label.c_str(), n->second / d->second,
                    r.numerator.c_str(), r.denominator.c_str());
    }
    return 0;
}
