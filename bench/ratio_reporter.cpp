/*
 * Gathers the times of the finished runs and, at the end, prints each runtime figure divided by
 * those of its peers. ReportRuns converts times to nanoseconds, so that benchmarks with different
 * units compare, and stores them by name beside a list of names in first-seen order. Finalize
 * searches that list for the peers of each runtime name and divides CPU times.
 */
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
    // A name seen again keeps its place in the list, while its newer times replace the older ones.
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
    // Peers: "<what>_peer<args>" and "<what>_peer_<name><args>".
    std::string what = name.substr(0, at) + kPeerTag;
    std::string args = name.substr(at + std::string(kRuntimeTag).size());
    for (const std::string& peer : order_) {
      // The size test comes before the suffix comparison so that the subtraction there cannot wrap
      // below zero.
      if (peer.compare(0, what.size(), what) != 0 || peer.size() < what.size() + args.size() ||
          peer.compare(peer.size() - args.size(), args.size(), args) != 0)
        continue;
      std::string label = peer.substr(what.size(), peer.size() - what.size() - args.size());
      // For B4_Random_runtime/1000, the peer B4_Random_peer_jemalloc/1000 leaves the label
      // "_jemalloc" and is accepted. With empty arguments, a peer ending in "_peer/1000" would
      // leave "/1000", which belongs to another argument and is skipped.
      if (!label.empty() && (label[0] != '_' || label.find('/') != std::string::npos)) continue;
      const Times& rt = times_[name];
      const Times& other = times_[peer];
      std::string shown = label.empty() ? name : name + " vs " + label.substr(1);
      std::printf("%-44s %14.0f %14.0f %8.2fx\n", shown.c_str(), rt.cpuNs, other.cpuNs, rt.cpuNs / other.cpuNs);
    }
  }
  std::printf("(CPU time per iteration; ratio = runtime / peer)\n");
  std::fflush(stdout);
}

}  // namespace bench
