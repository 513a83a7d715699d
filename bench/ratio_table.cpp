#include "bench/ratio_table.h"

#include <cstdio>
#include <vector>

#include "bench/bench_cases.h"

namespace {

struct Comparison {
  std::string title;
  Measure numerator, denominator;
  double low, high;
};

std::vector<Comparison>& Comparisons() {
  static std::vector<Comparison> all;
  return all;
}

std::string Goal(const Comparison& c) {
  char text[64];
  if (c.low == 0 && c.high == 0) return "-";
  if (c.low == 0)
    std::snprintf(text, sizeof text, "<= %g", c.high);
  else
    std::snprintf(text, sizeof text, "%g to %g", c.low, c.high);
  return text;
}

}  // namespace

void AddComparison(const std::string& title, const Measure& numerator, const Measure& denominator, double low,
                   double high) {
  Comparisons().push_back(Comparison{title, numerator, denominator, low, high});
}

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  benchmark::ConsoleReporter::ReportRuns(runs);
  for (const Run& run : runs) {
    if (run.error_occurred) {
      ++errors_;
      continue;
    }
    const bool median = run.run_type == Run::RT_Aggregate;
    if (median && run.aggregate_name != "median") continue;
    Value& v = values_[run.run_name.function_name];
    // A median, once there, stands for the repetitions.
    if (v.median && !median) continue;
    v.median = median;
    v.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    v.counters.clear();
    for (const auto& c : run.counters) v.counters[c.first] = c.second.value;
  }
}

void RatioReporter::Finalize() {
  benchmark::ConsoleReporter::Finalize();
  auto find = [this](const Measure& m, double& out) {
    auto it = values_.find(m.benchmark);
    if (it == values_.end()) return false;
    if (m.counter.empty()) {
      out = it->second.seconds;
      return true;
    }
    auto c = it->second.counters.find(m.counter);
    if (c == it->second.counters.end()) return false;
    out = c->second;
    return true;
  };
  std::printf("\n| Comparison | Ratio | Goal | Met |\n|---|---:|---|---|\n");
  for (const Comparison& c : Comparisons()) {
    double n = 0, d = 0;
    if (!find(c.numerator, n) || !find(c.denominator, d) || d == 0) continue;
    const double ratio = n / d;
    const bool judged = !(c.low == 0 && c.high == 0);
    const bool met = ratio <= c.high && ratio >= c.low;
    std::printf("| %s | %.3f | %s | %s |\n", c.title.c_str(), ratio, Goal(c).c_str(),
                judged ? (met ? "yes" : "**no**") : "");
  }
  std::fflush(stdout);
}
