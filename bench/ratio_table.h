// The console's report, and at its end the table of ratios of the
// comparisons (bench/bench_cases.h) in Markdown, each with its goal.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  // Runs that ended in an error (a case that could not be measured).
  int Errors() const { return errors_; }

 private:
  struct Value {
    double seconds = 0;
    std::map<std::string, double> counters;
    bool median = false;
  };
  std::map<std::string, Value> values_;
  int errors_ = 0;
};
