// The in-process benchmarks: Google Benchmark's own options apply; after the
// runs the ratios of every runtime figure to its peer are printed.

#include <benchmark/benchmark.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "bench_stack.h"
#include "memory/heap.h"
#include "ratio_reporter.h"

int main(int argc, char** argv) {
#ifdef KZRT_JEMALLOC_PATH
  // jemalloc, loaded at run time as a heap peer, keeps its thread state in
  // static TLS, which a loaded library finds only with a larger surplus:
  // the program starts again with one.
  const char* tunables = getenv("GLIBC_TUNABLES");
  if (tunables == nullptr || strstr(tunables, "optional_static_tls") == nullptr) {
    static char setting[1024];
    snprintf(setting, sizeof setting, "%s%sglibc.rtld.optional_static_tls=65536", tunables ? tunables : "",
             tunables ? ":" : "");
    setenv("GLIBC_TUNABLES", setting, 1);
    execv("/proc/self/exe", argv);
  }
#endif
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::OnBenchStack([] { rt::HeapInit(); });
  bench::RatioReporter reporter(isatty(1) ? benchmark::ConsoleReporter::OO_Defaults
                                          : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
