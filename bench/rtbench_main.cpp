// The in-process benchmarks: Google Benchmark's own options apply; after the
// runs the ratios of every runtime figure to its peer are printed.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "bench_stack.h"
#include "loaded_allocator.h"
#include "memory/heap.h"
#include "ratio_reporter.h"

int main(int argc, char** argv) {
  bench::RestartForLoadedJemalloc(argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OnBenchStack([] { rt::HeapInit(); });
  bench::RatioReporter reporter(isatty(1) ? benchmark::ConsoleReporter::OO_Defaults
                                          : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
