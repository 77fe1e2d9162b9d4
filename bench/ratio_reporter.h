// A console reporter that also prints, after the runs, each runtime figure as
// a ratio of its peer's measured in the same run.  A benchmark named
// "<what>_runtime<args>" is paired with "<what>_peer<args>".
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(OutputOptions options) : ConsoleReporter(options) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  struct Times {
    double realNs;
    double cpuNs;
  };
  std::map<std::string, Times> times_;
  std::vector<std::string> order_;
};

}  // namespace bench
