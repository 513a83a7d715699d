// The cases of the benchmark program, registered by main, and the
// comparisons that the table of ratios prints at the end of a run.
#pragma once

#include <string>

void RegisterBitmapBenchmarks();
void RegisterFittingBenchmarks();
void RegisterImportBenchmarks();

// One side of a comparison: a benchmark ("group/case/side") and what is
// taken of it: its time per iteration when `counter` is empty, otherwise
// that counter's value. With repetitions, the median.
struct Measure {
  std::string benchmark;
  std::string counter;
};

// A row of the table: numerator / denominator, with the goal that the ratio
// stays within [low, high] (both 0: reported only).
void AddComparison(const std::string& title, const Measure& numerator, const Measure& denominator, double low,
                   double high);
