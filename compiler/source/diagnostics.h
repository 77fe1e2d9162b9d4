// Errors and warnings as FILE:LINE:COLUMN: error: MESSAGE, then the source
// line and a caret under the column.  Each (position, message) is reported
// once; after a limit the rest are counted, not printed.
#pragma once

#include <set>
#include <string>
#include <tuple>

#include "source/source_file.h"

namespace kzc {

class Diagnostics {
 public:
  explicit Diagnostics(const SourceSet& sources) : sources_(sources) {}

  void Error(const Position& at, const std::string& message) { Report(at, "error", message); }
  void Warning(const Position& at, const std::string& message) { Report(at, "warning", message); }
  // An error that belongs to no source position (a missing file, a failed tool).
  void Fatal(const std::string& message);

  int ErrorCount() const { return errors_; }
  int WarningCount() const { return warnings_; }
  // Everything reported so far, in the order reported.
  const std::string& Text() const { return text_; }

  static constexpr int kMaxPrinted = 50;

 private:
  void Report(const Position& at, const char* severity, const std::string& message);

  const SourceSet& sources_;
  std::set<std::tuple<int, uint32_t, std::string>> seen_;
  std::string text_;
  int errors_ = 0;
  int warnings_ = 0;
  int printed_ = 0;
};

}  // namespace kzc
