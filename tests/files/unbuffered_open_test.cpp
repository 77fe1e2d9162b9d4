// A standard file opened while the heap refuses its list node or its buffer
// (unbuffered_open.cpp), seen from outside: continued, the record is left
// closed and the write statement on it is refused, never a write through no
// buffer, nor into a record that the end of the program would not flush.

#include <gtest/gtest.h>

#include <string>

#include "exceptions/exception_codes.h"
#include "support/process.h"

namespace {

class UnbufferedOpen : public testing::TestWithParam<const char*> {};

// Standard output redirected: the report of the refused allocation ends the
// program, and closing the files at the end passes over the record.
TEST_P(UnbufferedOpen, TheReportEndsTheProgram) {
  test::ProcessResult r = test::RunProcess({test::BinPath("unbuffered_open"), GetParam()});
  EXPECT_EQ(r.exitCode, rt::ExcepAllocationFailure) << r.error;
  EXPECT_EQ(r.output, "[\r\n");
  EXPECT_NE(r.error.find("ExcepKind: System - AllocationFailure\r\n"), std::string::npos) << r.error;
}

// At the console, every report answered y: the statement's start and its line
// end are refused as on a file not open for writing, and the program goes on.
TEST_P(UnbufferedOpen, ContinuedTheRecordIsClosed) {
  test::TerminalOptions options;
  options.waitFor = "continue? ";
  options.keys = "y";
  options.steps = test::PressKeys({"y", "y"});
  test::TerminalResult r = test::RunInTerminal({test::BinPath("unbuffered_open"), GetParam()}, options);
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  size_t allocation = r.screen.find("ExcepKind: System - AllocationFailure\r\n");
  size_t statement = r.screen.find("ExcepKind: Language - File - IncorrectMode\r\nQualifier: WriteText\r\n");
  size_t lineEnd = r.screen.find("ExcepKind: Language - File - IncorrectMode\r\nQualifier: Writeln\r\n");
  EXPECT_NE(allocation, std::string::npos) << r.screen;
  EXPECT_NE(statement, std::string::npos) << r.screen;
  EXPECT_NE(lineEnd, std::string::npos) << r.screen;
  EXPECT_LT(allocation, statement);
  EXPECT_LT(statement, lineEnd);
  EXPECT_EQ(r.screen.find("to the record"), std::string::npos) << r.screen;
  const std::string end = "continue? y\r\n\r\ncontinued\r\n";
  ASSERT_GE(r.screen.size(), end.size()) << r.screen;
  EXPECT_EQ(r.screen.substr(r.screen.size() - end.size()), end) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Refused, UnbufferedOpen, testing::Values("node", "buffer"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
