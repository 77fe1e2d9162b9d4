// The same bytes on every target: each case of cases.txt (the samples, real
// and integer output of rtprobe, the report of every fault) runs here and
// must give what it gave on x86-64 (expected/, written by generate.py):
// exit code, standard output and standard error, report address lines
// aside.  A fault that this target cannot raise (not in `rtprobe fault
// --list`) is skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/probe.h"
#include "support/process.h"

namespace {

struct Case {
  std::string name, expected, input;
  std::vector<std::string> argv;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, separator);) fields.push_back(field);
  return fields;
}

std::vector<Case> LoadCases() {
  std::vector<Case> cases;
  for (const std::string& line : Split(ReadFile(KZRT_SAME_BYTES_DIR "/cases.txt"), '\n')) {
    std::vector<std::string> f = Split(line, '\t');
    if (f.size() < 4) continue;
    cases.push_back({f[0], f[1], f[2], std::vector<std::string>(f.begin() + 3, f.end())});
  }
  return cases;
}

// Report lines "  address XXXXXXXX" with the hexadecimal digits masked.
std::string Masked(const std::string& report) {
  static const std::string kAddress = "address ";
  std::string out = report;
  for (size_t start = 0; start < out.size();) {
    size_t end = out.find('\n', start);
    if (end == std::string::npos) end = out.size();
    size_t at = out.find_first_not_of(' ', start);
    if (at < end && out.compare(at, kAddress.size(), kAddress) == 0) {
      size_t digits = at + kAddress.size(), rest = digits;
      while (rest < end && std::isxdigit(static_cast<unsigned char>(out[rest]))) ++rest;
      if (rest - digits == 8 && out.find_first_not_of(" \r", rest) >= end) out.replace(digits, 8, "........");
    }
    start = end + 1;
  }
  return out;
}

// The faults this target has.
const std::vector<std::string>& TargetFaults() {
  static const std::vector<std::string> faults = [] {
    test::ProcessResult r = test::RunProbe({"fault", "--list"});
    std::vector<std::string> names;
    for (std::string name : Split(r.output, '\n')) {
      if (!name.empty() && name.back() == '\r') name.pop_back();
      if (!name.empty()) names.push_back(name);
    }
    return names;
  }();
  return faults;
}

class SameBytes : public testing::TestWithParam<Case> {};

TEST_P(SameBytes, AsOnTheReferenceTarget) {
  const Case& c = GetParam();
  if (c.argv.size() > 2 && c.argv[1] == "fault") {
    const std::string& fault = c.argv[2] == "--debugger-break" ? c.argv[3] : c.argv[2];
    const std::vector<std::string>& faults = TargetFaults();
    ASSERT_FALSE(faults.empty()) << "rtprobe fault --list names nothing";
    if (std::find(faults.begin(), faults.end(), fault) == faults.end())
      GTEST_SKIP() << "this target has no fault " << fault;
  }
  std::vector<std::string> argv = c.argv;
  argv[0] = test::BinPath(argv[0]);
  test::ProcessOptions options;
  if (c.input != "-") options.input = ReadFile(KZRT_SAME_BYTES_DIR "/" + c.input);
  options.timeoutSeconds = 300;
  test::ProcessResult r = test::RunProcess(argv, options);
  std::string got =
      "exit " + std::to_string(r.exitCode) + "\n--- output\n" + r.output + "--- error\n" + Masked(r.error);
  std::string expected = ReadFile(KZRT_SAME_BYTES_DIR "/expected/" + c.expected);
  ASSERT_FALSE(expected.empty()) << "no expected/" << c.expected;
  if (got == expected) return;
  // The first line that differs, for the message.
  std::vector<std::string> a = Split(got, '\n'), b = Split(expected, '\n');
  size_t line = 0;
  while (line < a.size() && line < b.size() && a[line] == b[line]) ++line;
  ADD_FAILURE() << c.name << ": line " << line + 1
                << " differs\n  here:      " << (line < a.size() ? a[line] : "(end)")
                << "\n  reference: " << (line < b.size() ? b[line] : "(end)");
}

INSTANTIATE_TEST_SUITE_P(Corpus, SameBytes, testing::ValuesIn(LoadCases()),
                         [](const testing::TestParamInfo<Case>& info) {
                           std::string name = info.param.name;
                           std::replace_if(
                               name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                           return name;
                         });

}  // namespace
