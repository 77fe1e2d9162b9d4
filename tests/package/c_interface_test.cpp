// The entry points that nothing else calls from C, each seen through its
// result: c_interface.c prints one line per call.
#include <gtest/gtest.h>

#include "support/process.h"

namespace {

TEST(CInterface, EachEntryPointDoesItsOwnOperation) {
  test::ProcessResult r = test::RunProcess({test::BinPath("c_interface")});
  EXPECT_EQ(r.exitCode, 0) << r.error;
  EXPECT_EQ(r.error, "");
  // The lines "raised": the case, then the code, qualifier and information
  // taken, and whether the code is a language exception.
  EXPECT_EQ(r.output,
            "own record\r\n"
            "read [42 x]\r\n"
            "eoln 1\r\n"
            "next [z]\r\n"
            "eof 0\r\n"
            "eof at the end 1\r\n"
            "digit 0\r\n"
            "value 42\r\n"
            "overflow 1\r\n"
            "value after overflow 1\r\n"
            "trimmed right 4\r\n"
            "trimmed [ab]\r\n"
            "tail [llo]\r\n"
            "equal with blanks 1\r\n"
            "lower after top 1\r\n"
            "equal temps 0\r\n"
            "index 3\r\n"
            "char index 3\r\n"
            "short [short]\r\n"
            "pushed short 5\r\n"
            "popped char [s]\r\n"
            "char array value [ab    ]\r\n"
            "bounded value 3\r\n"
            "short value 4\r\n"
            "built [abcd  ]\r\n"
            "char array [xy    ]\r\n"
            "raised 0 58  6   5 1\r\n"
            "raised 1 50  0   0 1\r\n"
            "raised 2 21  4   7 1\r\n"
            "raised 3 29  0   9 1\r\n"
            "raised 4 60 48   0 1\r\n"
            "raised 5 17  0   0 1\r\n"
            "x\r\f");
}

}  // namespace
