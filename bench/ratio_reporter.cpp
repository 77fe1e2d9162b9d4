#include "ratio_reporter.h"

#include <cstdio>

namespace bench {

namespace {

constexpr const char* kRuntimeTag = "_runtime";
constexpr const char* kPeerTag = "_peer";

double InNanoseconds(double value, benchmark::TimeUnit unit) {
  switch (unit) {
    case benchmark::kNanosecond: return value;
    case benchmark::kMicrosecond: return value * 1e3;
    case benchmark::kMillisecond: return value * 1e6;
    case benchmark::kSecond: return value * 1e9;
  }
  return value;
}

}  // namespace

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    if (run.error_occurred) continue;
    // With repetitions only the medians are paired.
    if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
    std::string name = run.benchmark_name();
    if (!times_.count(name)) order_.push_back(name);
    times_[name] = {InNanoseconds(run.GetAdjustedRealTime(), run.time_unit),
                    InNanoseconds(run.GetAdjustedCPUTime(), run.time_unit)};
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::printf("\n%-44s %14s %14s %9s\n", "runtime / peer", "runtime ns", "peer ns", "ratio");
  for (const std::string& name : order_) {
    size_t at = name.find(kRuntimeTag);
    if (at == std::string::npos) continue;
    std::string peer = name.substr(0, at) + kPeerTag + name.substr(at + std::string(kRuntimeTag).size());
    auto found = times_.find(peer);
    if (found == times_.end()) continue;
    const Times& rt = times_[name];
    std::printf("%-44s %14.0f %14.0f %8.2fx\n", name.c_str(), rt.cpuNs, found->second.cpuNs,
                rt.cpuNs / found->second.cpuNs);
  }
  std::printf("(CPU time per iteration; ratio = runtime / peer)\n");
  std::fflush(stdout);
}

}  // namespace bench
