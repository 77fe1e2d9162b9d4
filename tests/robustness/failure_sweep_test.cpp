// Every file, terminal and process service call of the samples and of the
// probe, made to fail in turn.  Each case runs its program once without a
// failure, which tells the number N of calls it makes, and then once for
// every k from 0 to N with the call after k others failing (the last run
// fails none).  Every run must end by itself, not by a signal; its standard
// error must be made of well-formed report lines; its standard output must be
// the expected one less what a failed write lost; and its exit code must be
// 0 at a normal end, the program's own Halt code, or the code of the
// exception whose report ended it, and never 0 when input or output was lost
// without a report (ExcepOSFailure's code: the console's dropped bytes, the
// probe's own failed read or write).
//
// The programs are the armed copies (seam_arming.cpp): the environment
// arms their seam, and each leaves a record of its service calls, which
// tells which write carried which bytes.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/process.h"
#include "sweep_checks.h"
#include "terminal_session.h"

namespace {

constexpr int kRunTimeoutSeconds = 10;
constexpr size_t kRunsDescribed = 4;  // failing runs shown in full

struct Program {
  const char* name;
  std::vector<std::string> argv;  // argv[0]: the armed program
  std::string input;              // standard input from a pipe or a file
  std::string typed;              // the same input typed at the terminal
  sweep::Expectation expected;
};

// The standard files: pipes, files, or the terminal with every question
// answered y, n or Ctrl-C.
enum class Setting { Pipes, Files, TerminalYes, TerminalNo, TerminalAbort };

bool OnTerminal(Setting s) { return s == Setting::TerminalYes || s == Setting::TerminalNo || s == Setting::TerminalAbort; }

char Answer(Setting s) { return s == Setting::TerminalYes ? 'y' : s == Setting::TerminalNo ? 'n' : '\x03'; }

std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text += std::string(line) + "\r\n";
  return text;
}

const char* const kIntegers[] = {"0",      "1",      "-1",       "42",      "-42",        "12345",      "-12345",
                                 "123456", "-123456", "1234567", "7",       "77",         "777",        "7777",
                                 "77777",  "777777", "-7",       "99",      "2147483647", "-2147483648"};

// `rtprobe int 6 ...` over kIntegers twice: one bracketed field of 6 per
// line, some 420 bytes, written in four pieces when redirected.
Program IntegerProbe() {
  Program p{"probe_int", {"armed_rtprobe", "int", "6"}, "", "", {}};
  for (int round = 0; round < 2; ++round) {
    for (const char* value : kIntegers) {
      std::string digits(value);
      p.argv.push_back(digits);
      p.expected.output += "[" + std::string(digits.size() < 6 ? 6 - digits.size() : 0, ' ') + digits + "]\r\n";
    }
  }
  return p;
}

Program Sample(const char* name, std::string output) {
  return Program{name, {std::string("armed_") + name}, "", "", {std::move(output)}};
}

const char kHeapScript[] = "alloc 16\nalloc 32\nfree 0:20 16\nfreebytes\nallocz 8\ncheck 0:20\nlive 0:30\nfree 0:20 8\n";

// The input as typed at the terminal: CR for every line end, then `end`
// (Ctrl-D at the start of a line ends the data of a line-at-a-time read).
std::string Typed(std::string input, const char* end) {
  for (char& c : input)
    if (c == '\n') c = '\r';
  return input + end;
}

const std::vector<Program>& Programs() {
  static const std::vector<Program> programs = [] {
    std::vector<Program> p;
    p.push_back(Sample("guardprog", Lines({"Initial value of v is 1", "Range of v is 0 to 3", "Final value of v is 1"})));
    p.push_back(Sample("prefill1", Lines({"  1000", "cr and cy initialized", "   100 2.500000E+000"})));
    p.push_back(Sample("prefill2", Lines({"     0", "   100", " 2.500000E+000", "   200", "   100 2.500000E+000"})));
    p.push_back(Sample("textplay1", Lines({"1.234567890", "12.34567890", "123.4567890", "1234.567890", "12345.67890",
                                           "123456.7890", "1234567.890", "12345678.90", "123456789.0", "1234567890.",
                                           "The quick brown fox jumps over the lazy dog.",
                                           "The slick brown fox laughs at the dozy dog."})));
    p.push_back(Sample("textplay2", Lines({"One,two,three,four", "    12"})));
    p.push_back(Sample("textplay3", Lines({"A yellow duck is (some say) the ideal bath companion"})));
    p.push_back(Sample("daynames", Lines({"Friday", "Thursday", "Wedsday", "Tuesday", "Monday"})));

    p.push_back(IntegerProbe());
    p.push_back({"probe_split", {"armed_rtprobe", "split", "a 'b c' d"}, "", "",
                 {Lines({"count 4", "1 1 [a]", "2 3 [b c]", "3 1 [d]"})}});
    p.push_back({"probe_real_float", {"armed_rtprobe", "real", "float", "14"}, "2.5\n-1.25\n1e300\nx\n",
                 Typed("2.5\n-1.25\n1e300\nx\n", "\x04"),
                 {.output = Lines({"[ 2.500000E+000]", "[-1.250000E+000]", "[ 1.000000E+300]", "invalid x"}),
                  .ownInput = true}});
    p.push_back({"probe_real_fixed", {"armed_rtprobe", "real", "fixed", "10", "3"}, "2.5\n-1.25\n",
                 Typed("2.5\n-1.25\n", "\x04"), {.output = Lines({"[     2.500]", "[    -1.250]"}), .ownInput = true}});
    p.push_back({"probe_halt", {"armed_rtprobe", "halt", "7", "3"}, "", "", {Lines({"partial"}), 7}});
    // On the terminal the data ends with Ctrl-Z, which text input takes as
    // the end; a key read at the question reads it as an ordinary key.
    p.push_back({"probe_read", {"armed_rtprobe", "read"}, "ab\r\nc", "ab\rc\x1a\r",
                 {Lines({"97", "98", "eol", "99", "eol", "eof"})}});
    p.push_back({"probe_read_pieces", {"armed_rtprobe", "read", "2"}, "abc\r\nde", "abc\rde\x1a\r",
                 {Lines({"[ab]", "[c]", "eol", "[de]", "eol", "eof"})}});
    p.push_back({"probe_heap", {"armed_rtprobe", "heap"}, kHeapScript, Typed(kHeapScript, "\x04"),
                 {.output = Lines({"0:20", "0:30", "ok", "16", "0:28", "ok", "ok", "exception 17 0 0"}),
                  .ownInput = true,
                  .ownOutput = true}});
    p.push_back({"probe_fault_width", {"armed_rtprobe", "fault", "width"}, "", "",
                 {Lines({"[42]"}), 0, rt::ExcepTotalWidth, {"before", "after"}}});
    // A handler takes the first exception and raises a second in its body,
    // which is reported as nested.
    p.push_back({"probe_fault_nested", {"armed_rtprobe", "fault", "nested"}, "", "",
                 {"", 0, rt::ExcepStringIndex, {"before", "after"}}});
    return p;
  }();
  return programs;
}

const char* SettingName(Setting s) {
  switch (s) {
    case Setting::Pipes: return "Pipes";
    case Setting::Files: return "Files";
    case Setting::TerminalYes: return "TerminalYes";
    case Setting::TerminalNo: return "TerminalNo";
    case Setting::TerminalAbort: return "TerminalAbort";
  }
  return "?";
}

// A directory of the case's own for its records and its input file.
class Scratch {
 public:
  Scratch() {
    char name[] = "/tmp/kzrt-sweep-XXXXXX";
    if (mkdtemp(name) != nullptr) directory_ = name;
  }
  ~Scratch() {
    for (const std::string& file : files_) unlink(file.c_str());
    if (!directory_.empty()) rmdir(directory_.c_str());
  }
  std::string File(const std::string& name) {
    files_.push_back(directory_ + "/" + name);
    return files_.back();
  }
  bool ok() const { return !directory_.empty(); }

 private:
  std::string directory_;
  std::vector<std::string> files_;
};

class FailureSweep : public testing::TestWithParam<std::tuple<size_t, Setting>> {
 protected:
  const Program& program() const { return Programs()[std::get<0>(GetParam())]; }
  Setting setting() const { return std::get<1>(GetParam()); }

  void SetUp() override {
    ASSERT_TRUE(scratch_.ok());
    record_ = scratch_.File("record");
    input_ = scratch_.File("input");
    std::ofstream(input_, std::ios::binary) << program().input;
  }

  // One run, failing the call after `skip` others, or none.
  sweep::Run RunOnce(std::optional<uint32_t> skip) {
    unlink(record_.c_str());
    std::vector<std::string> env = {"KZRT_TEST_RECORD=" + record_};
    if (skip) env.push_back("KZRT_TEST_FAIL_CALL=" + std::to_string(*skip));
    std::vector<std::string> argv = program().argv;
    argv[0] = test::BinPath(argv[0]);
    sweep::Run run;
    if (OnTerminal(setting())) {
      sweep::SessionOptions options;
      options.environment = env;
      options.typedInput = program().typed;
      options.answer = Answer(setting());
      options.timeoutSeconds = kRunTimeoutSeconds;
      sweep::SessionResult r = sweep::RunInSession(argv, options);
      run.terminal = true;
      run.answer = options.answer;
      run.exitCode = r.exitCode;
      run.signal = r.signal;
      run.timedOut = r.timedOut;
      run.screen = r.screen;
      run.settingsRestored = r.settingsRestored;
    } else {
      test::ProcessOptions options;
      options.environment = env;
      options.timeoutSeconds = kRunTimeoutSeconds;
      if (setting() == Setting::Pipes) {
        options.input = program().input;
      } else {
        // Standard input from the file, through a shell that becomes the program.
        options.standardOutput = test::Output::File;
        options.standardError = test::Output::File;
        options.environment.push_back("KZRT_TEST_INPUT=" + input_);
        argv = test::Emulated(argv);
        argv.insert(argv.begin(), {"/bin/sh", "-c", "exec \"$0\" \"$@\" < \"$KZRT_TEST_INPUT\""});
      }
      test::ProcessResult r = test::RunProcess(argv, options);
      run.exitCode = r.exitCode;
      run.signal = r.signal;
      run.timedOut = r.signal == SIGKILL;  // the deadline's
      run.output = r.output;
      run.error = r.error;
    }
    run.record = sweep::ReadRecord(record_);
    return run;
  }

  static std::string Describe(const sweep::Run& run, const std::vector<std::string>& problems) {
    std::ostringstream out;
    for (const std::string& p : problems) out << "  - " << p << "\n";
    for (const sweep::ServiceCall& call : run.record.trace)
      if (call.injected) out << "  failed call: " << call.service << " on handle " << call.handle << "\n";
    out << "  exit code " << run.exitCode << ", signal " << run.signal << "\n";
    if (run.terminal) {
      out << "  screen: " << sweep::Visible(run.screen) << "\n";
    } else {
      out << "  standard output: " << sweep::Visible(run.output) << "\n";
      out << "  standard error: " << sweep::Visible(run.error) << "\n";
    }
    return out.str();
  }

  Scratch scratch_;
  std::string record_, input_;
};

TEST_P(FailureSweep, EveryCallFailsInTurn) {
  sweep::Run baseline = RunOnce(std::nullopt);
  std::vector<std::string> problems = sweep::CheckRun(program().expected, baseline, false);
  EXPECT_TRUE(problems.empty()) << "without a failure:\n" << Describe(baseline, problems);
  ASSERT_TRUE(baseline.record.present && baseline.record.calls > 0) << "the run without a failure counted no calls";
  uint32_t calls = baseline.record.calls;
  RecordProperty("runs", static_cast<int>(calls) + 2);

  size_t failed = 0;
  std::string summary, described;
  for (uint32_t k = 0; k <= calls; ++k) {
    sweep::Run run = RunOnce(k);
    problems = sweep::CheckRun(program().expected, run, k < calls);
    if (problems.empty()) continue;
    ++failed;
    summary += "  k=" + std::to_string(k) + ":";
    for (const std::string& p : problems) summary += " [" + p.substr(0, 100) + "]";
    summary += "\n";
    if (failed <= kRunsDescribed) described += "k=" + std::to_string(k) + ":\n" + Describe(run, problems);
  }
  EXPECT_EQ(failed, 0u) << "of " << calls + 1 << " runs failing each call in turn:\n"
                        << summary << described;
}

INSTANTIATE_TEST_SUITE_P(Programs, FailureSweep,
                         testing::Combine(testing::Range<size_t>(0, Programs().size()),
                                          testing::Values(Setting::Pipes, Setting::Files, Setting::TerminalYes,
                                                          Setting::TerminalNo, Setting::TerminalAbort)),
                         [](const testing::TestParamInfo<std::tuple<size_t, Setting>>& info) {
                           return std::string(Programs()[std::get<0>(info.param)].name) + "_" +
                                  SettingName(std::get<1>(info.param));
                         });

// A failed write is reported wherever standard output goes, a device as a
// file, except on the console (a terminal): its lost bytes are dropped
// silently and the rest of the output goes on.  Either way the exit code is
// ExcepOSFailure's, never 0.  The null device is flushed as a file is, in
// whole buffers.  The probe's first write to standard output fails; standard
// error is a pipe, or the terminal too.
struct FailedWritePlace {
  const char* name;
  test::Output output;  // Pipe: the terminal
  bool reported;
};

void PrintTo(const FailedWritePlace& place, std::ostream* os) { *os << place.name; }

class FailedFirstWrite : public testing::TestWithParam<FailedWritePlace> {
 protected:
  bool OnTerminal() const { return GetParam().output == test::Output::Pipe; }

  // One run of the probe: what reached standard error (on the terminal, the
  // screen) and its service calls.
  sweep::Run RunProbe(const std::vector<std::string>& environment) {
    unlink(record_.c_str());
    std::vector<std::string> argv = IntegerProbe().argv;
    argv[0] = test::BinPath(argv[0]);
    std::vector<std::string> env = environment;
    env.push_back("KZRT_TEST_RECORD=" + record_);
    sweep::Run run;
    if (OnTerminal()) {
      sweep::SessionOptions options;
      options.environment = env;
      options.timeoutSeconds = kRunTimeoutSeconds;
      sweep::SessionResult r = sweep::RunInSession(argv, options);
      run.exitCode = r.exitCode;
      run.signal = r.signal;
      run.screen = r.screen;
    } else {
      test::ProcessOptions options;
      options.standardOutput = GetParam().output;
      options.timeoutSeconds = kRunTimeoutSeconds;
      options.environment = env;
      test::ProcessResult r = test::RunProcess(argv, options);
      run.exitCode = r.exitCode;
      run.signal = r.signal;
      run.error = r.error;
    }
    run.record = sweep::ReadRecord(record_);
    return run;
  }

  Scratch scratch_;
  std::string record_ = scratch_.File("record");
};

TEST_P(FailedFirstWrite, IsReportedUnlessOnTheConsoleAndNeverEndsWithZero) {
  ASSERT_TRUE(scratch_.ok());
  sweep::Run clean = RunProbe({});
  ASSERT_EQ(clean.exitCode, 0) << clean.error;
  size_t first = 0;
  const std::vector<sweep::ServiceCall>& calls = clean.record.trace;
  while (first < calls.size() && !(calls[first].service == "Write" && calls[first].handle == 1)) ++first;
  ASSERT_LT(first, calls.size()) << "the probe wrote nothing to standard output";

  sweep::Run failed = RunProbe({"KZRT_TEST_FAIL_CALL=" + std::to_string(first)});
  ASSERT_LT(first, failed.record.trace.size());
  EXPECT_TRUE(failed.record.trace[first].injected && failed.record.trace[first].service == "Write");
  EXPECT_EQ(failed.signal, 0);
  EXPECT_EQ(failed.exitCode, rt::ExcepOSFailure) << failed.error << failed.screen;
  if (GetParam().reported) {
    EXPECT_NE(failed.error.find("ExcepKind: System - OSFailure\r\n  Info string: StandardOutput\r\n"),
              std::string::npos)
        << failed.error;
  } else {
    // Everything but the lost first line arrives, and nothing else.
    const std::string& output = IntegerProbe().expected.output;
    EXPECT_EQ(failed.screen, output.substr(output.find("\r\n") + 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Places, FailedFirstWrite,
                         testing::Values(FailedWritePlace{"NullDevice", test::Output::Null, true},
                                         FailedWritePlace{"CharacterDevice", test::Output::CharDevice, true},
                                         FailedWritePlace{"RandomDevice", test::Output::RandomDevice, true},
                                         FailedWritePlace{"File", test::Output::File, true},
                                         FailedWritePlace{"Console", test::Output::Pipe, false}),
                         [](const testing::TestParamInfo<FailedWritePlace>& info) {
                           return std::string(info.param.name);
                         });

// A device on which every write fails ends the program at its first failed
// write, with one report, instead of dropping line after line.
TEST(FullDevice, EndsTheProgramAtTheFirstFailedWrite) {
  Scratch scratch;
  ASSERT_TRUE(scratch.ok());
  std::string record = scratch.File("record");
  std::vector<std::string> argv = {test::BinPath("armed_rtprobe"), "int", "3"};
  for (int i = 0; i < 2000; ++i) argv.push_back(std::to_string(i));
  test::ProcessOptions options;
  options.standardOutput = test::Output::FullDevice;
  options.timeoutSeconds = kRunTimeoutSeconds;
  options.environment = {"KZRT_TEST_RECORD=" + record};
  test::ProcessResult r = test::RunProcess(argv, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepOSFailure);
  const std::string kReport = "ExcepKind: System - OSFailure\r\n  Info string: StandardOutput\r\n";
  size_t report = r.error.find(kReport);
  EXPECT_NE(report, std::string::npos) << r.error;
  EXPECT_EQ(r.error.find(kReport, report + 1), std::string::npos) << r.error;
  // The failed write, and the one more try of the closing at the end.
  int writes = 0;
  for (const sweep::ServiceCall& call : sweep::ReadRecord(record).trace)
    if (call.service == "Write" && call.handle == 1) ++writes;
  EXPECT_LE(writes, 2);
}

// Halt from deep below a procedure whose frame holds a buffered file
// variable on standard output, which fails: the file's loss is reported
// while its record is still there, then that of the standard output, each
// once, and the program ends with ExcepOSFailure's code, not a signal or
// Halt's code.  On the full device the standard output's first line (a
// device's, written at once) fails before the Halt.
struct BrokenOutput {
  const char* name;
  test::Output output;
  std::vector<std::string> lost;  // the files reported, in order
};

void PrintTo(const BrokenOutput& broken, std::ostream* os) { *os << broken.name; }

class HaltWithAFileOnTheStack : public testing::TestWithParam<BrokenOutput> {};

TEST_P(HaltWithAFileOnTheStack, ReportsEachLostFileOnce) {
  test::ProcessOptions options;
  options.standardOutput = GetParam().output;
  options.timeoutSeconds = kRunTimeoutSeconds;
  test::ProcessResult r = test::RunProcess({test::BinPath("halt_deep")}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepOSFailure) << r.error;
  std::string reports;
  for (const std::string& file : GetParam().lost)
    reports += "ExcepKind: System - OSFailure\r\n  Info string: " + file + "\r\n";
  std::string told;
  for (size_t at = 0; (at = r.error.find("ExcepKind:", at)) != std::string::npos;) {
    size_t end = r.error.find("\r\n", r.error.find("Info string:", at));
    if (end == std::string::npos) break;
    told += r.error.substr(at, end + 2 - at);
    at = end;
  }
  EXPECT_EQ(told, reports) << r.error;
}

INSTANTIATE_TEST_SUITE_P(
    Places, HaltWithAFileOnTheStack,
    testing::Values(BrokenOutput{"ClosedPipe", test::Output::ClosedPipe, {"local", "StandardOutput"}},
                    BrokenOutput{"FullDevice", test::Output::FullDevice, {"StandardOutput"}}),
    [](const testing::TestParamInfo<BrokenOutput>& info) { return std::string(info.param.name); });

}  // namespace
