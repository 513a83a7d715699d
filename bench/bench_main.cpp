// The benchmark program: every case of bench/, then the table of ratios.
//   pofimport_bench [Google Benchmark options]
//   pofimport_bench --write-inputs DIR   (the model folders, for scripts/bench.sh)
// Exits with 1 when a case could not be measured (an import failed, the
// readers disagree, the module does not load).
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/bench_cases.h"
#include "bench/bench_inputs.h"
#include "bench/ratio_table.h"

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write-inputs") == 0) return WriteModelFolders(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
  RegisterBitmapBenchmarks();
  RegisterFittingBenchmarks();
  RegisterImportBenchmarks();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Errors() ? 1 : 0;
}
