// The runtime-detected errors of `rtprobe fault`, from outside: each is
// reported with its kind, and, continued, the operation completes with its
// repair.

#include <gtest/gtest.h>

#include <string>

#include "support/probe.h"
#include "support/process.h"
#include "support/report_text.h"

namespace {

// One error of the probe, used by both tests below: once with the report and once continued.
struct ProbeCase {
  const char* name;
  std::string reportLines;  // the lines of the report after its position line
  std::string continuedOutput;  // standard output when continued
};

class RuntimeFaultProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(RuntimeFaultProbe, IsReportedAndEndsTheProgram) {
  const ProbeCase& c = GetParam();
  test::ProcessResult r = test::RunProbe({"fault", c.name});
  // The expected exit code is worked out from the report text itself, so the two must agree.
  EXPECT_EQ(r.exitCode, test::ReportedExitCode(r.error));
  EXPECT_GT(r.exitCode, 0);
  // Searching backwards from position 0 can match only at the start, so this tests that the output
  // begins with this text.
  EXPECT_EQ(r.error.rfind("before\r\n\r\n", 0), 0u) << r.error;
  EXPECT_NE(r.error.find(c.reportLines), std::string::npos) << r.error;
  // The probe writes this word once the operation has completed; its absence shows that the
  // program ended at the error.
  EXPECT_EQ(r.error.find("after"), std::string::npos) << r.error;
}

TEST_P(RuntimeFaultProbe, ContinuedItCompletesWithItsRepair) {
  const ProbeCase& c = GetParam();
  test::ProcessResult r = test::RunProbe({"fault", "--debugger-break", c.name});
  EXPECT_EQ(r.exitCode, 0);
  // With this flag no report appears, and both words show that the operation was passed.
  EXPECT_EQ(r.error, "before\r\nafter\r\n");
  EXPECT_EQ(r.output, c.continuedOutput);
}

// The report lines are searched for as one piece, so a case may stop early, but the lines it gives
// must follow each other directly. For string-index, the traceback right after the kind shows that
// no info value is printed. Info values appear in decimal and as 32-bit hex: -1 is FFFFFFFF and
// 32761 is 00007FF9. An empty last string means that the continued probe prints nothing on
// standard output.
INSTANTIATE_TEST_SUITE_P(
    Errors, RuntimeFaultProbe,
    testing::Values(
        ProbeCase{"width", "ExcepKind: Language - Format - TotalWidth\r\n  Info value: -1  (hex FFFFFFFF)\r\n"
                           "  Info string: StandardOutput\r\n", "[42]\r\n"},
        ProbeCase{"width-large", "ExcepKind: Language - Format - TotalWidth\r\n  Info value: 32761  (hex 00007FF9)\r\n",
                  "[          42]\r\n"},
        ProbeCase{"fracdigits", "ExcepKind: Language - Format - FracDigits\r\n  Info value: 5  (hex 00000005)\r\n",
                  "[ 3.]\r\n"},
        ProbeCase{"string-index", "ExcepKind: Language - Access - StringIndex\r\nTraceback: ", ""},
        ProbeCase{"substring", "ExcepKind: Language - Access - Substring\r\n", ""},
        ProbeCase{"string-overflow", "ExcepKind: Language - Assignment - StringOverflow\r\n", ""},
        ProbeCase{"case", "ExcepKind: Language - Control - CASE\r\n  Info value: 7  (hex 00000007)\r\n", ""},
        ProbeCase{"assertion", "ExcepKind: Language - Other - LocalExtension\r\nQualifier: Assertion\r\n"
                               "  Info string: count must be positive\r\n", ""},
        ProbeCase{"user", "ExcepKind: User-defined\r\n  Info value: 42  (hex 0000002A)\r\n  Info string: probe say\r\n",
                  ""},
        ProbeCase{"double-free", "ExcepKind: Language - Access - Pointer\r\n", ""},
        ProbeCase{"bad-pointer", "ExcepKind: Language - Access - Pointer\r\n", ""},
        ProbeCase{"heapstring-size", "ExcepKind: Language - Nonstatic - ActualDiscriminant\r\nQualifier: StringSizeError\r\n",
                  ""},
        ProbeCase{"version", "ExcepKind: System - Initialization\r\nQualifier: IncorrectVersion\r\n"
                             "  Info string: badmod\r\n", ""},
        ProbeCase{"init-cycle", "ExcepKind: System - Initialization\r\nQualifier: SupplyError\r\n", ""},
        ProbeCase{"nested", "Nested exception detected at\r\n", ""}),
    [](const testing::TestParamInfo<ProbeCase>& info) {
      std::string name = info.param.name;
      // GoogleTest does not accept hyphens in test names, so width-large becomes width_large. The
      // results must still differ from each other.
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// Raised while two are active, the third is a termination, which is never
// continued.
TEST(RuntimeFaultProbe, TerminationAndGotoGoneAreFatal) {
  test::ProcessResult r = test::RunProbe({"fault", "termination"});
  // The exit code of the program is the exception code itself.
  EXPECT_EQ(r.exitCode, rt::ExcepTermination);
  EXPECT_NE(r.error.find("Nested exception detected at"), std::string::npos);
  EXPECT_NE(r.error.find("ExcepKind: System - Termination\r\n"), std::string::npos) << r.error;
  r = test::RunProbe({"fault", "goto-gone"});
  EXPECT_EQ(r.exitCode, rt::ExcepGOTO);
  EXPECT_NE(r.error.find("ExcepKind: Language - Control - GOTO\r\n"), std::string::npos) << r.error;
  // Without the report (a debugger's flag), the jump that cannot be made halts with -1.
  r = test::RunProbe({"fault", "--debugger-break", "goto-gone"});
  // An exit status keeps only the low eight bits, so -1 is seen as 255.
  EXPECT_EQ(r.exitCode, 255);
  // Neither a report nor the closing word: the program stopped at the jump.
  EXPECT_EQ(r.error, "before\r\n");
}

}  // namespace
