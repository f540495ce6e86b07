#pragma once
// The console reporter that also keeps each benchmark's time per iteration, in milliseconds,
// for the ratios a program prints after the run.

#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qvbench {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                ms[run.benchmark_name()] = run.GetAdjustedRealTime() /
                                           benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;
};

} // namespace qvbench
