/*
 * Runs the unhandled program with a code, a qualifier and a severity as arguments, and compares
 * its whole error output with the expected line, which ends in CR LF.
 */
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

TEST(InterimReport, OneLineOnStandardErrorThenTheProgramEnds) {
  test::ProcessResult r = test::RunProcess({test::BinPath("unhandled"), "39", "0", "0"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error, "Unhandled exception ExcepTotalWidth (code 39), qualifier ExcepNoQualifier (0), severity 0\r\n");
  r = test::RunProcess({test::BinPath("unhandled"), "61", "49", "1"});
  EXPECT_EQ(r.error,
            "Unhandled exception ExcepAccessViolation (code 61), qualifier ExcepNilAccess (49), severity 1\r\n");
}

}  // namespace
