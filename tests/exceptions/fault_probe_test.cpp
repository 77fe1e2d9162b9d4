// rtprobe fault, seen from outside: an unhandled fault is reported and ends
// the program with the exception's code, never by a signal; a continued one
// goes on.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "machine_faults.h"
#include "support/probe.h"
#include "support/process.h"
#include "support/report_text.h"

namespace {

test::ProcessResult Probe(std::vector<std::string> arguments, const test::ProcessOptions& options = {}) {
  arguments.insert(arguments.begin(), "fault");
  return test::RunProbe(arguments, options);
}

struct ReportedCase {
  std::vector<std::string> arguments;
  const char* name;       // the exception's name without its prefix
  const char* qualifier;  // or null
};

class Reported : public testing::TestWithParam<ReportedCase> {};

TEST_P(Reported, EndsTheProgramAfterTheReport) {
  const ReportedCase& c = GetParam();
  test::ProcessResult r = Probe(c.arguments);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, test::CodeNamed(c.name));
  EXPECT_EQ(r.error.rfind("before\r\n", 0), 0u) << r.error;
  EXPECT_NE(r.error.find(c.name), std::string::npos) << r.error;
  if (c.qualifier != nullptr) {
    EXPECT_NE(r.error.find(c.qualifier), std::string::npos) << r.error;
  } else {
    EXPECT_EQ(r.error.find("NilAccess"), std::string::npos) << r.error;
  }
  EXPECT_EQ(r.error.find("after"), std::string::npos) << r.error;
}

// The rows of faults that the processor has.
template <class Case>
std::vector<Case> OnThisMachine(std::vector<Case> cases) {
  std::erase_if(cases, [](const Case& c) {
    bool floatingStack = c.arguments.back() == "float-stack";
    return floatingStack && !test::kMachineHasFloatingStack;
  });
  return cases;
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Reported,
    testing::ValuesIn(OnThisMachine<ReportedCase>({ReportedCase{{"nil-read"}, "AccessViolation", "NilAccess"},
                    ReportedCase{{"nil-write"}, "AccessViolation", "NilAccess"},
                    ReportedCase{{"wild-read"}, "AccessViolation", nullptr},
                    ReportedCase{{"divzero"}, "IllegalValue", "DivZero"},
                    ReportedCase{{"stack-overflow"}, "StackOverflow", nullptr},
                    ReportedCase{{"float-divzero"}, "IllegalValue", "DivZero"},
                    ReportedCase{{"float-overflow"}, "FloatingOverflow", nullptr},
                    ReportedCase{{"float-invalid"}, "OSFailure", "FloatingInvalidOp"},
                    ReportedCase{{"float-stack"}, "StackOverflow", "FloatingInvalidOp"},
                    ReportedCase{{"int-overflow"}, "IntegerOverflow", nullptr},
                    ReportedCase{{"range-check", "4", "11"}, "ArrayIndex", nullptr},
                    ReportedCase{{"range-check", "0", "0"}, "OrdinalValue", "AssignStatement"},
                    ReportedCase{{"range-check", "1", "99"}, "ActualDiscriminant", nullptr}})));

struct ContinuedCase {
  std::vector<std::string> arguments;
  const char* error;
};

class Continued : public testing::TestWithParam<ContinuedCase> {};

TEST_P(Continued, GoesOnAfterTheFault) {
  const ContinuedCase& c = GetParam();
  test::ProcessResult r = Probe(c.arguments);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.error, c.error);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, Continued,
    testing::ValuesIn(OnThisMachine<ContinuedCase>({ContinuedCase{{"breakpoint"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"range-check", "4", "10"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "divzero"}, "before\r\nquotient 1234\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "float-divzero"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "float-overflow"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "float-invalid"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "float-stack"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "int-overflow"}, "before\r\nafter\r\n"},
                    ContinuedCase{{"--debugger-break", "range-check", "5", "0"}, "before\r\nafter\r\n"}})));

TEST(FaultProbe, AContinuedStackOverflowEndsAtTheStopPageWithAReport) {
  // Continued at the prompt, the recursion goes on into the line, the last
  // page, until it touches the stop page below: an access violation, which
  // is reported in turn and ends the program.
  test::TerminalResult r =
      test::RunInTerminal(test::ProbeCommand({"fault", "stack-overflow"}), "continue? ", "y");
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepAccessViolation);
  auto overflow = r.screen.find("ExcepKind: System - StackOverflow\r\n");
  ASSERT_NE(overflow, std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("ExcepKind: System - AccessViolation\r\n", overflow), std::string::npos) << r.screen;
  EXPECT_EQ(r.screen.find("after"), std::string::npos) << r.screen;
}

// A test's name from the probe's fault kind.
std::string KindName(const testing::TestParamInfo<const char*>& info) {
  std::string name = info.param;
  for (char& ch : name)
    if (ch == '-') ch = '_';
  return name;
}

// The bound instruction in the forms 32-bit compiled code may give it (the
// bounds through a base register, an index register alone, 16-bit bounds, a
// segment prefix): continued, it is skipped whole; reported, with the
// checked register's value.
class BoundForms : public testing::TestWithParam<const char*> {};

TEST_P(BoundForms, ContinuedItIsSkippedWhole) {
  if (!test::kMachineHasTrapInstructions) GTEST_SKIP() << "no bound instruction";
  test::ProcessResult r = Probe({"--debugger-break", GetParam(), "4", "11"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.error, "before\r\nafter\r\n");
}

TEST_P(BoundForms, IsReportedWithTheCheckedValue) {
  if (!test::kMachineHasTrapInstructions) GTEST_SKIP() << "no bound instruction";
  test::ProcessResult r = Probe({GetParam(), "4", "-2"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, test::CodeNamed("ArrayIndex")) << r.error;
  EXPECT_NE(r.error.find("  Info value: -2  (hex FFFFFFFE)\r\n"), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Faults, BoundForms,
                         testing::Values("range-trap", "range-trap-indexed", "range-trap-word",
                                         "range-trap-segment"),
                         KindName);

// With DebuggerBreak set, a fault that cannot be continued (an access runs
// again, and faults again) replaces its report by the debugger trap.  When
// no debugger takes the trap, the program ends with -1, without a report.
class WithoutADebugger : public testing::TestWithParam<const char*> {};

TEST_P(WithoutADebugger, AFaultThatCannotBeContinuedEndsTheProgram) {
  test::ProcessOptions options;
  options.timeoutSeconds = 20;  // the fault ran again without end
  test::ProcessResult r = Probe({"--debugger-break", GetParam()}, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.error, "before\r\n");
}

INSTANTIATE_TEST_SUITE_P(Faults, WithoutADebugger,
                         testing::Values("nil-read", "nil-write", "wild-read", "stack-overflow"),
                         KindName);

// A debugger that takes the trap decides: continued, the access runs again
// and stops at the trap again; the program is not ended under it.
TEST(WithADebugger, EachContinuedAccessStopsAtTheTrapAgain) {
  std::vector<std::string> probe = test::ProbeCommand({"fault", "--debugger-break", "nil-read"});
  std::string debugger = test::DebuggerFor(probe);
  if (debugger.empty()) GTEST_SKIP() << "no debugger, or the program runs under an emulator";
  std::vector<std::string> argv{debugger, "-nx", "-batch", "-ex", "handle SIGSEGV nostop noprint pass",
                                "-ex", "run", "-ex", "continue", "-ex", "continue", "-ex", "info inferiors",
                                "-ex", "kill", "--args"};
  argv.insert(argv.end(), probe.begin(), probe.end());
  test::ProcessResult r = test::RunProcess(argv);
  std::string seen = r.output + r.error;
  int traps = 0;
  for (auto at = seen.find("signal SIGTRAP"); at != std::string::npos; at = seen.find("signal SIGTRAP", at + 1))
    ++traps;
  EXPECT_EQ(traps, 3) << seen;
  EXPECT_EQ(seen.find("exited with code"), std::string::npos) << seen;
  EXPECT_NE(seen.find("DebuggerTrap"), std::string::npos) << seen;
}

struct UnlistedCase {
  const char* kind;
  int signal;
};

class Unlisted : public testing::TestWithParam<UnlistedCase> {};

TEST_P(Unlisted, EndsTheProcessWithTheSignalsDefaultAction) {
  test::ProcessResult r = test::RunProcess({test::BinPath("unlisted_faults"), GetParam().kind});
  EXPECT_EQ(r.signal, GetParam().signal) << r.error;
}

std::vector<UnlistedCase> UnlistedOnThisMachine() {
  std::vector<UnlistedCase> cases{{"sent-segv", SIGSEGV}};
  if (test::kMachineHasSingleStep) cases.push_back({"single-step", SIGTRAP});
  if (test::kMachineHasUnmaskedSimd) cases.push_back({"simd-divzero", SIGFPE});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Faults, Unlisted, testing::ValuesIn(UnlistedOnThisMachine()));

}  // namespace
