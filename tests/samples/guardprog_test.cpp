/*
 * Runs `guardprog`, which must write the same three lines wherever its output goes, and
 * `guardprog_mismatch`, which must report an initialization exception ahead of them. With
 * redirected output that report ends the program; on a terminal the answer y lets it go on to the
 * same three lines and exit code 0.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"
#include "support/report_text.h"

namespace {

const std::string kGuardprogOutput =
    "Initial value of v is 1\r\n"
    "Range of v is 0 to 3\r\n"
    "Final value of v is 1\r\n";

TEST(Guardprog, WritesItsThreeLinesToAPipeAndAFile) {
  for (test::Output where : {test::Output::Pipe, test::Output::File}) {
    test::ProcessOptions options;
    options.standardOutput = where;
    test::ProcessResult r = test::RunProcess({test::BinPath("guardprog")}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, kGuardprogOutput);
    EXPECT_EQ(r.error, "");
  }
}

TEST(Guardprog, WritesItsThreeLinesToATerminal) {
  test::TerminalResult r = test::RunInTerminal({test::BinPath("guardprog")}, "", "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, kGuardprogOutput);
}

TEST(Guardprog, AnotherInterfaceVersionOfGuardmodIsReported) {
  test::ProcessResult r = test::RunProcess({test::BinPath("guardprog_mismatch")});
  EXPECT_EQ(r.exitCode, rt::ExcepInitialization);
  EXPECT_NE(r.error.find("ExcepKind: System - Initialization\r\nQualifier: IncorrectVersion\r\n"
                          "  Info string: guardmod\r\n"),
            std::string::npos)
      << r.error;
  EXPECT_EQ(r.output, "");  // redirected: the report ends the program before the main body
}

TEST(Guardprog, ContinuingAfterTheVersionReportRunsTheProgram) {
  test::TerminalResult r = test::RunInTerminal({test::BinPath("guardprog_mismatch")}, "continue? ", "y");
  EXPECT_EQ(r.exitCode, 0);
  // Question, answer and output are sought as one string, so nothing may come between them; the
  // report before them is checked by the redirected run.
  EXPECT_NE(r.screen.find("Do you wish to continue? y\r\n\r\n" + kGuardprogOutput), std::string::npos)
      << r.screen;
}

}  // namespace
