// A file record opened again after its closing is listed once: a handler's
// unwinding, which walks the list of open files, ends, and so does the
// program.

#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

TEST(ReopenedRecord, IsListedOnceAndAHandlerSearchEnds) {
  for (int opens : {1, 2, 3}) {
    test::ProcessOptions options;
    options.timeoutSeconds = 10;
    test::ProcessResult r = test::RunProcess({test::BinPath("reopened_record"), std::to_string(opens)}, options);
    std::string expected;
    for (int i = 1; i <= opens; ++i) expected += "open  " + std::to_string(i) + "\r\n";
    expected += "taken 50\r\nend  " + std::to_string(opens) + "\r\n";
    EXPECT_EQ(r.signal, 0) << opens << " opens";
    EXPECT_EQ(r.exitCode, 0) << opens << " opens";
    EXPECT_EQ(r.output, expected) << opens << " opens";
    EXPECT_EQ(r.error, "") << opens << " opens";
  }
}

}  // namespace
