// A negative length or size given to the C interface, seen from outside
// (c_bad_sizes.c): the runtime's error with the value as information, no
// blanks and no block, and for the lengths, counts and capacities that the
// interface takes unsigned nothing read or written out of bounds.

#include <gtest/gtest.h>

#include <string>

#include "exceptions/exception_codes.h"
#include "support/process.h"

namespace {

struct BadSize {
  const char* name;
  int exitCode;                  // the exception's code
  const char* kind;              // the report's kind line
  const char* qualifier;         // its qualifier line, or empty
  const char* value;             // the information value
  const char* continued;         // what the program writes when continued
  const char* output = "[\r\n";  // standard output when the report ends the program
};

// -5 given as a uint32_t length, count or capacity: ActualDiscriminant
// (StringSizeError), and when continued what the entry left.
constexpr BadSize Negative(const char* name, const char* continued) {
  return {name, rt::ExcepActualDiscriminant, "Language - Nonstatic - ActualDiscriminant", "StringSizeError", "-5",
          continued};
}

const BadSize kBadSizes[] = {
    {"string-length", rt::ExcepTotalWidth, "Language - Format - TotalWidth", "StringSizeError", "-5", "]",
     "[\r\n\r\n"},  // the statement's line end, given at the end
    {"allocate-8", rt::ExcepAllocationFailure, "System - AllocationFailure", "", "-8", "no block"},
    {"allocate-100000", rt::ExcepAllocationFailure, "System - AllocationFailure", "", "-100000", "no block"},
    {"allocate-large", rt::ExcepAllocationFailure, "System - AllocationFailure", "", "16777185", "no block"},
    {"free-8", rt::ExcepPointer, "Language - Access - Pointer", "", "-8", "released"},
    {"heap-string", rt::ExcepActualDiscriminant, "Language - Nonstatic - ActualDiscriminant",
     "StringSizeError", "-3", "capacity 100"},
    Negative("push-chars", "length 0"),  // an empty temporary, not 65530 characters
    Negative("pop-to-string", "free 0\r\nreleased\r\nuntouched"),
    Negative("copy-chars-count", "free 10\r\nuntouched"),
    Negative("copy-chars-free", "free -5\r\nuntouched"),
    Negative("append-char", "free -5\r\nuntouched"),
    Negative("end-store-capacity", "untouched"),  // no free count written 4 GB away (or 5 bytes before, on i386)
    Negative("end-store-free", "untouched"),
    Negative("pad-with-blanks", "untouched"),  // not 4 GB of blanks
    Negative("bounded-length", "length 0"),
    Negative("store-bounded-capacity", "untouched"),
    Negative("store-bounded-length", "untouched"),  // not 10 characters read from 3
    Negative("store-array-places", "untouched"),
    Negative("store-array-length", "untouched"),
    Negative("substring", "at the start, count 0"),  // not 9 characters of a 3-character string
    Negative("equal-strings", "unequal"),
    Negative("index-of-char", "position 0"),
    Negative("char-array-value", "value of bytes: 0"),
    Negative("bounded-value", "value of bytes: 4\r\nlength 0"),
    Negative("read-string", "read 0\r\nend of file"),
    Negative("read-line", "untouched"),  // not a line of 65535 places
};

class CBadSizes : public testing::TestWithParam<BadSize> {};

// Standard output redirected: the report ends the program.
TEST_P(CBadSizes, AreReportedWithTheirValue) {
  const BadSize& c = GetParam();
  test::ProcessResult r = test::RunProcess({test::BinPath("c_bad_sizes"), c.name});
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.output, c.output);  // no blanks, nothing after the refused operation
  EXPECT_NE(r.error.find(std::string("ExcepKind: ") + c.kind + "\r\n"), std::string::npos) << r.error;
  if (*c.qualifier != 0) {
    EXPECT_NE(r.error.find(std::string("Qualifier: ") + c.qualifier + "\r\n"), std::string::npos) << r.error;
  }
  EXPECT_NE(r.error.find(std::string("Info value: ") + c.value + "  (hex "), std::string::npos) << r.error;
}

// At the console, continued: the repair, then the program goes on.
TEST_P(CBadSizes, ContinueWithTheirRepair) {
  const BadSize& c = GetParam();
  test::TerminalResult r = test::RunInTerminal({test::BinPath("c_bad_sizes"), c.name}, "continue? ", "y");
  EXPECT_EQ(r.exitCode, 0) << r.screen;
  std::string end = std::string("continue? y\r\n\r\n") + c.continued + "\r\ncontinued\r\n";
  ASSERT_GE(r.screen.size(), end.size()) << r.screen;
  EXPECT_EQ(r.screen.substr(r.screen.size() - end.size()), end) << r.screen;
}

INSTANTIATE_TEST_SUITE_P(Cases, CBadSizes, testing::ValuesIn(kBadSizes),
                         [](const testing::TestParamInfo<BadSize>& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == '-') ch = '_';
                           return name;
                         });

}  // namespace
