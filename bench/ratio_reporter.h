#pragma once
// The console report of a Google Benchmark program, keeping each benchmark's time per iteration
// (CPU time) by name, for the ratios the program prints after it.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace kestrun::bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  std::map<std::string, double> times;
};

}  // namespace kestrun::bench
