// The two writers on the cases that fix their form: widths, signs, zero,
// question marks, rounding carries, the exponent, long integer parts.

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <limits>
#include <string>

#include "capture.h"
#include "output/real_fixed.h"
#include "output/real_float.h"

namespace {

// Gives cases that need an exact pattern: the smallest subnormal, the neighbours of a bound and
// signalling NaNs.
double Bits(uint64_t bits) { return std::bit_cast<double>(bits); }

// It is also used negated, to check that the sign of a NaN leaves no minus among the question
// marks.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInfinity = std::numeric_limits<double>::infinity();

// The name becomes part of the test's name, so it must be unique within the suite and valid there.
// The text is compared whole, with its leading blank or minus.
struct FloatCase {
  const char* name;
  int32_t width;
  double value;
  std::string text;
};

class FloatForm : public testing::TestWithParam<FloatCase> {};

TEST_P(FloatForm, Writes) {
  const FloatCase& c = GetParam();
  realtest::Capture capture;
  rt::WriteRealFloat(capture.File(), c.width, c.value);
  EXPECT_EQ(capture.Text(), c.text);
}

// In the floating form the width sets the number of digits: 14 leaves 14 - 8 = 6 after the point,
// so 2.5 becomes a blank, 2.500000 and E+000. A nonzero value stops at 17 fraction digits, 25
// characters in all, while zero goes on to 49, which is why the two cases of width 30 differ. The
// cases on either side of 0x0069000000000002 expect the same text, so that the change of method at
// that bound does not show.
INSTANTIATE_TEST_SUITE_P(
    Cases, FloatForm,
    testing::Values(
        FloatCase{"Width14", 14, 2.5, " 2.500000E+000"},
        FloatCase{"NegativeTakesTheBlank", 12, -0.001234, "-1.2340E-003"},
        FloatCase{"Zero", 14, 0.0, " 0.000000E+000"},
        FloatCase{"NegativeZeroHasASpace", 14, -0.0, " 0.000000E+000"},
        FloatCase{"RoundingCarriesIntoANewDigit", 9, 9.9999999, " 1.0E+001"},
        FloatCase{"WidthBelowNineIsNine", 5, 1.0, " 1.0E+000"},
        FloatCase{"WidthZeroIsNine", 0, -7.26, "-7.3E+000"},
        // A value halfway between two outputs goes the way of the double
        // nearest to it plus the rounding term: 7.3 is a little below.
        FloatCase{"HalfwayFollowsTheRoundedDouble", 9, 7.25, " 7.2E+000"},
        FloatCase{"HalfwayUp", 9, 1.25, " 1.3E+000"},
        FloatCase{"NonzeroStopsAt25", 30, 1.0, " 1.00000000000000000E+000"},
        FloatCase{"ZeroFillsTheWidth", 30, 0.0, " 0." + std::string(22, '0') + "E+000"},
        FloatCase{"ZeroStopsAt49Digits", 100, 0.0, " 0." + std::string(49, '0') + "E+000"},
        FloatCase{"SmallestDouble", 14, Bits(1), " 5.000000E-324"},
        FloatCase{"LargestDouble", 25, DBL_MAX, " 1.79769313486231574E+308"},
        FloatCase{"ExponentOfTwoDigits", 10, 1e10, " 1.00E+010"},
        FloatCase{"ExponentOfThreeDigits", 10, -1.5e300, "-1.50E+300"},
        FloatCase{"NegativeExponent", 12, 1e-5, " 1.0000E-005"},
        FloatCase{"ExactPowerOfTen", 13, 1e22, " 1.00000E+022"},
        // The quotient is a double: 9.99999999999999916 rounds to 10.
        FloatCase{"BelowAPowerOfTen", 25, 1e23, " 1.00000000000000000E+023"},
        FloatCase{"JustBelowAPowerOfTen", 24, 9.999999999999998e99, " 9.9999999999999982E+099"},
        FloatCase{"ScaledBy100BelowTheBound", 14, Bits(0x0069000000000001), " 1.112537E-306"},
        FloatCase{"NotScaledAtTheBound", 14, Bits(0x0069000000000002), " 1.112537E-306"},
        FloatCase{"Subnormal", 14, 1e-310, " 1.000000E-310"},
        // The rounded divisor comes out above the value: the quotient is 1.
        FloatCase{"DivisorAboveTheValue", 24, 1.0000000000000001e-303, " 1.0000000000000000E-303"},
        FloatCase{"NaN", 5, kNaN, "?????????"},
        FloatCase{"NaNWide", 12, -kNaN, "????????????"},
        FloatCase{"Infinity", 5, kInfinity, "?????????"},
        FloatCase{"NegativeInfinity", 10, -kInfinity, "??????????"},
        FloatCase{"SignallingNaN", 9, Bits(0x7FF0000000000001), "?????????"}),
    [](const testing::TestParamInfo<FloatCase>& info) { return info.param.name; });

// The digits come before the width, in the order of the writer's parameters; the two are both
// int32_t, so swapping them in a case would still compile.
struct FixedCase {
  const char* name;
  int32_t fractionDigits, width;
  double value;
  std::string text;
};

class FixedForm : public testing::TestWithParam<FixedCase> {};

TEST_P(FixedForm, Writes) {
  const FixedCase& c = GetParam();
  realtest::Capture capture;
  rt::WriteRealFixed(capture.File(), c.fractionDigits, c.width, c.value);
  EXPECT_EQ(capture.Text(), c.text);
}

// The magnitude is rounded and the sign of the original value put before it, so -0.5 gives -1. and
// -0.001 keeps its minus as -0.00. At most 18 digits are significant, and zeros fill the places
// after them on both sides of the point. By the reference's steps 0.375 with two digits becomes
// 0.38 and is then scaled to the double nearest 3.8, which is slightly less; the cut digits
// therefore read 0.37. For 0.125 the double nearest 1.3 lies slightly above, which gives 0.13.
INSTANTIATE_TEST_SUITE_P(
    Cases, FixedForm,
    testing::Values(
        FixedCase{"RightAligned", 2, 8, 3.14159, "    3.14"},
        FixedCase{"SmallValue", 3, 0, 0.05, "0.050"},
        FixedCase{"NegativeRoundsUp", 0, 5, -0.5, "  -1."},
        FixedCase{"IntegerBeyond18Digits", 2, 0, 1.0e20, "100000000000000000000.00"},
        FixedCase{"SixteenDigits", 16, 0, 1.0, "1.0000000000000000"},
        FixedCase{"PointWithoutDigits", 0, 0, 0.5, "1."},
        FixedCase{"CarryIntoANewDigit", 0, 0, 99.5, "100."},
        FixedCase{"FractionDigitsEqualTheWidth", 3, 3, 2.0, "2.000"},
        FixedCase{"Zero", 3, 6, 0.0, " 0.000"},
        FixedCase{"NegativeZeroHasNoSign", 3, 6, -0.0, " 0.000"},
        FixedCase{"NegativeRoundedToZeroKeepsItsSign", 2, 0, -0.001, "-0.00"},
        FixedCase{"LeadingFractionZeros", 12, 0, 1e-10, "0.000000000100"},
        FixedCase{"AllFractionDigitsZero", 3, 0, 1e-10, "0.000"},
        FixedCase{"DigitsAfterThe18thAreZeros", 60, 0, 1.0 / 3,
                  "0.333333333333333304" + std::string(42, '0')},
        FixedCase{"LongInteger", 1, 0, 1.2345678901234568e29, "123456789012345691000000000000.0"},
        FixedCase{"LargestDouble", 0, 0, DBL_MAX, "179769313486231574" + std::string(291, '0') + "."},
        FixedCase{"ManyFractionDigits", 600, 0, 1.0, "1." + std::string(600, '0')},
        // The rounding term is below the resolution of the subnormal sum.
        FixedCase{"SmallestDoubleAt324Digits", 324, 0, Bits(1), "0." + std::string(323, '0') + "4"},
        FixedCase{"HalfwayFollowsTheRoundedDouble", 2, 0, 0.375, "0.37"},
        FixedCase{"HalfwayUp", 2, 0, 0.125, "0.13"},
        FixedCase{"NaNWithWidthZero", 2, 0, kNaN, "?"},
        FixedCase{"InfinityFillsTheWidth", 2, 7, kInfinity, "???????"},
        FixedCase{"SignallingNaN", 0, 3, Bits(0xFFF0000000000001), "???"}),
    [](const testing::TestParamInfo<FixedCase>& info) { return info.param.name; });

// Instantiated cases run under the prefix Cases/, so this plain test can share the suite's name.
// It checks both directions: padding up to a wide field, and a number longer than its field, which
// is written whole.
TEST(FixedForm, TheWidthIsAMinimum) {
  realtest::Capture capture;
  rt::WriteRealFixed(capture.File(), 1, 32760, 1.5);
  // 1.5 takes three characters, so 32757 of the 32760 are blanks.
  EXPECT_EQ(capture.Text(), std::string(32757, ' ') + "1.5");
  // The second comparison expects only the second number, so the first output has to go.
  capture.Reset();
  rt::WriteRealFixed(capture.File(), 2, 3, -123.456);
  EXPECT_EQ(capture.Text(), "-123.46");
}

// Unlike the fixed form, the floating form does not pad: past 25 characters a larger width changes
// nothing for a nonzero value.
TEST(FloatForm, NoLeadingSpacesInWideFields) {
  realtest::Capture capture;
  rt::WriteRealFloat(capture.File(), 32760, -2.0);
  EXPECT_EQ(capture.Text(), "-2.00000000000000000E+000");
}

// A string target with room for part of the field keeps the characters that
// fit, in order, and flags the overflow; with room for all, none is lost.
TEST(FloatForm, AFullStringTargetKeepsTheLeadingCharacters) {
  // These are 21 characters, the width passed below: 21 - 8 = 13 fraction digits, as many as the
  // value has, so no rounding shows.
  const std::string whole = "-1.2345678901234E+100";
  // Runs from no room at all to one place more than needed. At 21 the text fits exactly and must
  // not count as an overflow; at 20 the last exponent digit is lost and must.
  for (size_t room = 0; room <= whole.size() + 1; ++room) {
    realtest::Capture capture(room);
    rt::WriteRealFloat(capture.File(), 21, -1.2345678901234e100);
    // The room is added to the message because the loop would otherwise not show which size
    // failed.
    EXPECT_EQ(capture.Text(), whole.substr(0, room)) << room;
    EXPECT_EQ(capture.Overflowed(), room < whole.size()) << room;
  }
}

}  // namespace
