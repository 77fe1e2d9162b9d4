// The program's own stack at its limits, seen from outside (stack_limits):
// how much of the 64 KB the program gets, overflows continued at the prompt
// and the ones after them, non-local exits from the last page, overflows
// while an overflow is signalled, and the end of the program from the
// runtime's stack.  Every case ends by an exit code, never by a signal.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "machine_faults.h"
#include "support/process.h"
#include "support/report_text.h"

namespace {

std::vector<std::string> Args(const std::vector<std::string>& rest) {
  std::vector<std::string> args{test::BinPath("stack_limits")};
  args.insert(args.end(), rest.begin(), rest.end());
  return args;
}

// How often `part` occurs in `text`.
int Count(const std::string& text, const std::string& part) {
  int n = 0;
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const std::string kOverflowKind = "ExcepKind: System - StackOverflow\r\n";

// The program gets at least 48 KB of its 64 KB: a procedure with 49,152
// bytes of locals, called from the main body, runs and returns.
TEST(StackShare, AFrameOf48KilobytesRunsFromTheMainBody) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"frame-48k"}, std::vector<std::string>{"frame", "49152"},
        std::vector<std::string>{"frame", "50000"}}) {
    test::ProcessResult r = test::RunProcess(Args(args));
    EXPECT_EQ(r.signal, 0) << args.back();
    EXPECT_EQ(r.exitCode, 0) << args.back() << "\n" << r.error;
    EXPECT_EQ(r.output, "returned\r\n") << args.back();
    EXPECT_EQ(r.error, "") << args.back();
  }
}

// A frame larger than the share is an overflow, reported, whatever its size.
TEST(StackShare, ALargerFrameIsReportedAsAStackOverflow) {
  for (const char* bytes : {"53248", "65536", "1000000"}) {
    test::ProcessResult r = test::RunProcess(Args({"frame", bytes}));
    EXPECT_EQ(r.signal, 0) << bytes;
    EXPECT_EQ(r.exitCode, rt::ExcepStackOverflow) << bytes << "\n" << r.error;
    EXPECT_EQ(Count(r.error, kOverflowKind), 1) << bytes << "\n" << r.error;
    EXPECT_EQ(r.output, "") << bytes;
  }
}

struct TerminalCase {
  const char* name;
  std::vector<std::string> args;
  std::string keys;
  int exitCode;
  int overflowReports;            // reports of a stack overflow
  std::vector<std::string> seen;  // on the screen, in this order, after the first report
};

void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class AfterAContinuedOverflow : public testing::TestWithParam<TerminalCase> {};

// An overflow continued at the prompt runs on into the last page and comes
// back; once the stack is above the line again, the next overflow is an
// ordinary exception: taken by a handler, or reported and continuable.
TEST_P(AfterAContinuedOverflow, TheNextOverflowIsAnOrdinaryException) {
  const TerminalCase& c = GetParam();
  test::TerminalResult r = test::RunInTerminal(Args(c.args), "continue? ", c.keys);
  EXPECT_EQ(r.signal, 0) << r.screen;
  EXPECT_EQ(r.exitCode, c.exitCode) << r.screen;
  EXPECT_EQ(Count(r.screen, kOverflowKind), c.overflowReports) << r.screen;
  EXPECT_EQ(r.screen.find("no stack left"), std::string::npos) << r.screen;
  auto at = r.screen.find("continue? ");
  for (const std::string& text : c.seen) {
    ASSERT_NE(at, std::string::npos);
    at = r.screen.find(text + "\r\n", at);
    EXPECT_NE(at, std::string::npos) << "missing: " << text << "\n" << r.screen;
  }
  EXPECT_TRUE(r.settingsRestored);
}

const std::vector<std::string> kTwiceTaken = {"taken StackOverflow", "taken StackOverflow", "done"};

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterAContinuedOverflow,
    testing::Values(
        TerminalCase{"Handled", {"continue", "handled"}, "y", 0, 1,
                     {"continued", "taken StackOverflow", "taken StackOverflow", "done"}},
        // Nothing runs between the two but the recursion and the handler.
        TerminalCase{"HandledDirectly", {"continue", "direct"}, "y", 0, 1, kTwiceTaken},
        // The second one is continued too and runs into the stop page.
        TerminalCase{"Reported", {"continue", "reported"}, "yy", rt::ExcepAccessViolation, 2,
                     {"continued", "ExcepKind: System - AccessViolation"}},
        // A non-local exit from the last page arms it again.
        TerminalCase{"GotoFromTheLastPage", {"below-line", "goto"}, "y", 0, 1,
                     {"line armed", "taken StackOverflow", "taken StackOverflow", "done"}},
        TerminalCase{"HandlerFromTheLastPage", {"below-line", "handler"}, "y", 0, 1,
                     {"taken User", "line armed", "taken StackOverflow", "taken StackOverflow", "done"}},
        TerminalCase{"HaltFromTheLastPage", {"below-line", "halt"}, "y", 7, 1, {}}),
    [](const testing::TestParamInfo<TerminalCase>& info) { return std::string(info.param.name); });

// A fault continued with the stack pointer just above the line's lower end
// (an overflow, the line then released) or just above its upper end (any
// other fault, the line armed): the way back from the resume code, signalled
// on the runtime's stack, needs nothing of the program's stack below the
// stack pointer, or (i386) its one word there; no exception is raised on the
// way back.
struct NearLineCase {
  std::string what;
  uintptr_t distance;
  std::string trap;  // "", blocked or handled
};

void PrintTo(const NearLineCase& c, std::ostream* os) { *os << c.what << " " << c.distance << " " << c.trap; }

class ContinuedNearTheLine : public testing::TestWithParam<NearLineCase> {};

TEST_P(ContinuedNearTheLine, ReturnsWithoutAnotherException) {
  const NearLineCase& c = GetParam();
  if (c.what == "divide" && !test::kMachineDivisionTraps) GTEST_SKIP() << "the division does not trap";
  if (c.distance % test::kMachineStackAlignment != 0) GTEST_SKIP() << "the stack pointer cannot lie there";
  std::vector<std::string> args{"near-line", c.what, std::to_string(c.distance)};
  if (!c.trap.empty()) args.push_back(c.trap);
  test::ProcessOptions options;
  options.timeoutSeconds = 20;
  test::ProcessResult r = test::RunProcess(Args(args), options);
  EXPECT_EQ(r.signal, 0) << r.output << r.error;
  if (c.what == "divide") {
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.output, "continued IllegalValue\r\nquotient 1234\r\n") << r.error;
  } else if (test::kMachineReturnsThroughAStackWord && c.distance < sizeof(void*)) {
    // The return word would lie in the stop page: the overflow is reported
    // as one that cannot be continued.
    EXPECT_EQ(r.exitCode, rt::ExcepStackOverflow) << r.error;
    EXPECT_EQ(r.output, "ended StackOverflow\r\n") << r.error;
  } else {
    EXPECT_EQ(r.exitCode, 0) << r.error;
    EXPECT_EQ(r.output, "continued StackOverflow\r\nreturned\r\n") << r.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, ContinuedNearTheLine,
                         testing::Values(NearLineCase{"overflow", 0, ""}, NearLineCase{"overflow", 8, ""},
                                         NearLineCase{"overflow", 16, ""}, NearLineCase{"overflow", 128, ""},
                                         NearLineCase{"overflow", 144, ""}, NearLineCase{"overflow", 512, ""},
                                         NearLineCase{"divide", 0, ""}, NearLineCase{"divide", 8, ""},
                                         NearLineCase{"divide", 128, ""}, NearLineCase{"divide", 512, ""}));

// The way back does not depend on the state of SIGTRAP: blocked, or handled
// by the program itself.
INSTANTIATE_TEST_SUITE_P(TrapStates, ContinuedNearTheLine,
                         testing::Values(NearLineCase{"overflow", 512, "blocked"},
                                         NearLineCase{"overflow", 512, "handled"},
                                         NearLineCase{"overflow", 0, "blocked"},
                                         NearLineCase{"divide", 8, "handled"}));

// Under a debugger, instruction by instruction: from the return of the
// signalling to the interrupted code, the stack pointer stays at least a
// word below the interrupted one, so that what the way back leaves below the
// interrupted stack pointer (i386's return word) is never below the stack
// pointer, where a signal handled on the same stack would overwrite it.
TEST(ContinuedNearTheLine, TheWayBackNeverLeavesItsWordBelowTheStackPointer) {
  std::vector<std::string> program = Args({"near-line", "divide", "512"});
  if (!test::kMachineDivisionTraps) GTEST_SKIP() << "the division does not trap";
  std::string debugger = test::DebuggerFor(program);
  if (debugger.empty()) GTEST_SKIP() << "no debugger, or the program runs under an emulator";
  std::vector<std::string> argv{debugger, "-nx", "-batch", "-x", KZRT_WAY_BACK_SCRIPT, "--args"};
  argv.insert(argv.end(), program.begin(), program.end());
  test::ProcessResult r = test::RunProcess(argv);
  std::string seen = r.output + r.error;
  EXPECT_NE(seen.find("way back: "), std::string::npos) << seen;
  EXPECT_NE(seen.find(" steps, 0 with the stack pointer within a word"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("way back: 500 steps"), std::string::npos) << seen;
}

// The dispatch code offered an overflow recurses without end: the runtime
// stack's own overflow is a nested exception, reported from its reserve.
TEST(OverflowWhileSignalled, IsANestedException) {
  test::ProcessResult r = test::RunProcess(Args({"in-dispatch", "once"}));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepStackOverflow) << r.error;
  EXPECT_EQ(r.error.rfind("\r\nNested exception detected at\r\n", 0), 0u) << r.error;
  EXPECT_EQ(Count(r.error, kOverflowKind), 1) << r.error;
  EXPECT_EQ(r.output, "");
}

// When the dispatch code recurses every time, the third exception is the
// termination, with no stack left to report it: the one-line ending, run
// where the sanitizers know the stack.
TEST(OverflowWhileSignalled, WithNoStackLeftEndsWithTheMessage) {
  test::ProcessResult r = test::RunProcess(Args({"in-dispatch", "always"}));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 255);
  EXPECT_EQ(r.error, "\r\nException detected with no stack left to report it: Termination\r\n");
  EXPECT_EQ(r.output, "");
}

TEST(OverflowWhileSignalled, ContinuedRunsIntoTheReserveAndEnds) {
  test::TerminalResult r = test::RunInTerminal(Args({"in-dispatch", "once"}), "continue? ", "y");
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 255) << r.screen;
  EXPECT_NE(r.screen.find("Nested exception detected at\r\n"), std::string::npos) << r.screen;
  EXPECT_NE(r.screen.find("\r\nException detected with no stack left to report it: AccessViolation\r\n"),
            std::string::npos)
      << r.screen;
  EXPECT_TRUE(r.settingsRestored);
}

// The report ends the program from the runtime stack: Halt closes the files
// there, and a flush that fails there is reported in turn.
TEST(EndFromTheRuntimeStack, FlushesThePendingOutput) {
  test::ProcessResult r = test::RunProcess(Args({"pending-output"}));
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepStackOverflow) << r.error;
  EXPECT_EQ(r.output, "pending\r\n");  // with the line end that closing gives it
  EXPECT_EQ(Count(r.error, kOverflowKind), 1) << r.error;
}

TEST(EndFromTheRuntimeStack, ReportsAFailedFlush) {
  test::ProcessOptions options;
  options.standardOutput = test::Output::ClosedPipe;
  test::ProcessResult r = test::RunProcess(Args({"pending-output"}), options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(Count(r.error, kOverflowKind), 1) << r.error;
  EXPECT_EQ(Count(r.error, "\r\nException detected at\r\n"), 2) << r.error;
  EXPECT_NE(r.error.find("  Info string: StandardOutput\r\n"), std::string::npos) << r.error;
  EXPECT_EQ(r.exitCode, test::ReportedExitCode(r.error)) << r.error;
}

}  // namespace
