#pragma once
// The console reporter that also keeps each benchmark's time per iteration, in milliseconds,
// for the ratios a program prints after the run. With repetitions, the median of the runs
// stands for the benchmark: one run disturbed by a busy machine does not move the ratio.

#include <map>
#include <set>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace qvbench {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            const std::string name = run.run_name.str();
            if (!median && medians_.count(name))
                continue;
            if (median)
                medians_.insert(name);
            ms[name] =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> ms;

private:
    std::set<std::string> medians_;
};

} // namespace qvbench
