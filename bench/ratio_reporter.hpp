// A Google Benchmark reporter that prints the runs as the console reporter
// does and keeps each run's real time per iteration by benchmark name, so
// a benchmark's main can print ratios of runs made in the same process.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace orv::bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                times_[run.benchmark_name()] = run.GetAdjustedRealTime();
                auto items = run.counters.find("items_per_second");
                if (items != run.counters.end()) rates_[run.benchmark_name()] = items->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // Time of run a over time of run b; negative when either did not run.
    double ratio(const std::string &a, const std::string &b) const {
        auto x = times_.find(a), y = times_.find(b);
        if (x == times_.end() || y == times_.end() || y->second <= 0) return -1;
        return x->second / y->second;
    }

    // Items per second of run a over those of run b (SetItemsProcessed; for
    // runs on several threads, all threads together); negative when either
    // did not run or counted no items.
    double rate_ratio(const std::string &a, const std::string &b) const {
        auto x = rates_.find(a), y = rates_.find(b);
        if (x == rates_.end() || y == rates_.end() || y->second <= 0) return -1;
        return x->second / y->second;
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, double> rates_;
};

}  // namespace orv::bench
