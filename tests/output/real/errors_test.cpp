// The width and fraction-digit errors of the two writers: what they raise
// and how they go on when the program continues.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "capture.h"
#include "exceptions/exception_codes.h"
#include "support/continuing_raises.h"
#include "output/real_fixed.h"
#include "output/real_float.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

struct Raised {
  int code;
  int32_t information;
};

struct ErrorCase {
  const char* name;
  bool fixed;
  // The floating form takes no fraction digits: Write passes this field on only when fixed is
  // true.
  int32_t fractionDigits, width;
  double value;
  std::vector<Raised> raised;  // in order
  std::string continued;       // the text written when every raise is continued
};

class WriterErrors : public testing::TestWithParam<ErrorCase> {
 protected:
  static void Write(const ErrorCase& c, rt::FileRecord* file) {
    if (c.fixed)
      rt::WriteRealFixed(file, c.fractionDigits, c.width, c.value);
    else
      rt::WriteRealFloat(file, c.width, c.value);
  }
};

// A record named like the standard output: the name is the information text.
struct NamedCapture : realtest::Capture {
  // The first byte, 14, is the length of StandardOutput, and the third matches the 16 bytes of
  // room for characters, of which two stay zero.
  alignas(4) uint8_t name[4 + 16] = {14, 0, 16, 0, 'S', 't', 'a', 'n', 'd', 'a', 'r', 'd',
                                     'O', 'u', 't', 'p', 'u', 't', 0, 0};
  // The base constructor has already run Reset, which clears the whole record, so the name is set
  // after it; a later Reset would drop it. The pointer leads into this object, so a copy would
  // still point at the original's bytes.
  NamedCapture() { File()->name = name + 4; }
};

TEST_P(WriterErrors, RaiseTheFirstErrorWithTheFileNameAndWriteNothing) {
  const ErrorCase& c = GetParam();
  test::OnProgramStack([&] {
    NamedCapture capture;
    test::Caught caught = test::Protect([&] { Write(c, capture.File()); });
    // A row without raises has no first entry to compare; the return leaves only the lambda.
    if (c.raised.empty()) {
      EXPECT_FALSE(caught.taken);
      return;
    }
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, c.raised[0].code);
    EXPECT_EQ(caught.information, c.raised[0].information);
    EXPECT_EQ(caught.qualifier, rt::ExcepNoQualifier);
    EXPECT_EQ(caught.severity, 0);
    EXPECT_EQ(caught.text, "StandardOutput");
    EXPECT_EQ(capture.File()->lastError, c.raised[0].code);
    // The checks come before all output: not even padding has been put when the raise leaves the
    // writer.
    EXPECT_EQ(capture.Text(), "");
  });
}

// The writer resumes after each raise with a replaced value. The count covers the whole list,
// while code and information are compared with its last entry only.
TEST_P(WriterErrors, ContinuedWriteWithTheRepairedValues) {
  const ErrorCase& c = GetParam();
  test::OnProgramStack([&] {
    realtest::Capture capture;
    test::ContinuingRaises continuing;
    Write(c, capture.File());
    EXPECT_EQ(test::LastTrapped().count, static_cast<int>(c.raised.size()));
    if (!c.raised.empty()) {
      EXPECT_EQ(test::LastTrapped().code, c.raised.back().code);
      EXPECT_EQ(test::LastTrapped().information, c.raised.back().information);
      EXPECT_EQ(capture.File()->lastError, c.raised.back().code);
    }
    EXPECT_EQ(capture.Text(), c.continued);
  });
}

const Raised kWidthMinus1{rt::ExcepTotalWidth, -1};
const Raised kWidth32761{rt::ExcepTotalWidth, 32761};

// In BothErrors the width 32761 first becomes 12; the 13 fraction digits then exceed that 12, so a
// second raise follows and "3." is written without fraction digits, padded to 12 characters. A
// negative width goes on as 0 in the fixed form. FractionDigitsUpToTheWidth shows that equality is
// accepted and that the width does not cut the text: 3.142 takes 5 characters in a width of 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriterErrors,
    testing::Values(
        ErrorCase{"FloatNegativeWidth", false, 0, -1, 1.0, {kWidthMinus1}, " 1.0E+000"},
        ErrorCase{"FloatWidthTooLarge", false, 0, 32761, 1.0, {kWidth32761}, " 1.0000E+000"},
        ErrorCase{"FloatWidth32760", false, 0, 32760, 1.0, {}, " 1.00000000000000000E+000"},
        ErrorCase{"FloatLowestWidth", false, 0, INT32_MIN, 0.0, {{rt::ExcepTotalWidth, INT32_MIN}}, " 0.0E+000"},
        ErrorCase{"FixedNegativeWidthIsZero", true, 2, -1, 1.5, {kWidthMinus1}, "1.50"},
        ErrorCase{"FixedWidthTooLargeThenTwelve", true, 2, 32761, 1.5, {kWidth32761}, "        1.50"},
        ErrorCase{"FractionDigitsAboveTheWidth", true, 5, 3, 3.14159, {{rt::ExcepFracDigits, 5}}, " 3."},
        ErrorCase{"NegativeFractionDigits", true, -1, 0, 3.14159, {{rt::ExcepFracDigits, -1}}, "3."},
        ErrorCase{"LowestFractionDigits", true, INT32_MIN, 4, 2.5, {{rt::ExcepFracDigits, INT32_MIN}}, "  3."},
        ErrorCase{"BothErrors", true, 13, 32761, 3.0, {kWidth32761, {rt::ExcepFracDigits, 13}}, "          3."},
        ErrorCase{"FractionDigitsCheckedBeforeNaN", true, 4, 2, std::numeric_limits<double>::quiet_NaN(),
                  {{rt::ExcepFracDigits, 4}}, "??"},
        // A width of 0 sets no limit on the fraction digits.
        ErrorCase{"WidthZeroTakesAnyFractionDigits", true, 5, 0, 3.14159, {}, "3.14159"},
        ErrorCase{"FractionDigitsUpToTheWidth", true, 3, 3, 3.14159, {}, "3.142"}),
    [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

}  // namespace
