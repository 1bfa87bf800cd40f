// A console reporter that also keeps every run's CPU time per iteration, so a benchmark program can
// print ours-against-baseline ratios after the table. CPU time: the machine is shared, and wall time
// says more about the neighbours than about the code.
#pragma once
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) times_[run.benchmark_name()] = run.GetAdjustedCPUTime();
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints "baseline / ours" for two runs by name, when both ran.
  void PrintRatio(const std::string& baseline, const std::string& ours) const {
    const auto b = times_.find(baseline);
    const auto o = times_.find(ours);
    if (b != times_.end() && o != times_.end() && o->second > 0) {
      std::printf("%s / %s: %.2fx\n", baseline.c_str(), ours.c_str(), b->second / o->second);
    }
  }

 private:
  std::map<std::string, double> times_;
};
