// The runtime checks that replace the overflow and bound-check traps, and the
// checked divisions.

#include "exceptions/arithmetic_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exceptions/exception_codes.h"
#include "support/fault_support.h"
#include "kzrt/kzrt.h"
#include "support/catch.h"

namespace {

// Each procedure under test stores its frame address here on entry. The tests read it after the
// catch, when that procedure has been left, so it serves only for comparing addresses and must not
// be followed as a pointer.
uintptr_t checkingFrame;  // the checking procedure's frame

// Adds two numbers as compiled code with an overflow check would. The section macros give the
// procedure an address range of its own, which the test asks for through KzfRange_AddChecked to
// prove that the reported address lies in here and not in the runtime.
FAULT_PROCEDURE_SECTION(AddChecked)
IN_FAULT_SECTION(AddChecked) int32_t AddChecked(int32_t a, int32_t b) {
  RT_ENTER(frame, rt::kStandardMarker);
  checkingFrame = reinterpret_cast<uintptr_t>(&frame);
  int32_t sum;
  // The builtin stores the wrapped sum even when it reports overflow. So sum is defined if the
  // raise returns: INT32_MAX plus 1 leaves INT32_MIN.
  if (__builtin_add_overflow(a, b, &sum)) rt::RaiseIntegerOverflow();
  RT_LEAVE(frame);
  return sum;
}

FAULT_PROCEDURE_SECTION(CheckInFrame)
IN_FAULT_SECTION(CheckInFrame)
int32_t CheckInFrame(uint32_t kind, int32_t value, int32_t lower, int32_t upper) {
  // The kind travels only in the marker of this frame; CheckRange below receives just the value
  // and its bounds. The code and qualifier reported therefore depend on the marker entered here.
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  checkingFrame = reinterpret_cast<uintptr_t>(&frame);
  rt::CheckRange(value, lower, upper);
  RT_LEAVE(frame);
  return value;
}

TEST(IntegerOverflowCheck, RaisesAtTheCompiledCaller) {
  test::WithSystemHandler([] {
    // volatile makes the compiler load the value at run time, so it cannot work out the overflow
    // beforehand.
    volatile int32_t largest = INT32_MAX;
    test::Caught caught = test::Protect([&] { AddChecked(largest, 1); });
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, rt::ExcepIntegerOverflow);
    EXPECT_EQ(caught.qualifier, 0);
    EXPECT_EQ(caught.severity, 0);
    EXPECT_EQ(caught.information, 0);
    EXPECT_TRUE(KzfRange_AddChecked().Contains(caught.address));
    // The frame reported has to be that of the procedure that did the addition, not that of the
    // runtime routine that raised.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(caught.frame), checkingFrame);
  });
}

TEST(IntegerOverflowCheck, ContinuedTheSumWrapsAround) {
  test::WithSystemHandler([] {
    test::ContinueUnhandled();
    volatile int32_t largest = INT32_MAX;
    EXPECT_EQ(AddChecked(largest, 1), INT32_MIN);
    // The record keeps its code after the exception was continued, while the nesting is back at 0.
    EXPECT_EQ(rt::CurrentThreadBlock()->records[0].code, rt::ExcepIntegerOverflow);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

// One marker kind with the code and qualifier it must lead to. The test checks against the fixed
// bounds 1 to 10, so the value of a new row has to lie outside them.
struct RangeCase {
  uint32_t kind;
  int32_t value;
  uint8_t code, qualifier;
};

class RangeCheck : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeCheck, ReportsTheKindOfItsFrameWithTheValue) {
  const RangeCase& c = GetParam();
  test::WithSystemHandler([&] {
    test::Caught caught = test::Protect([&] { CheckInFrame(c.kind, c.value, 1, 10); });
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, c.code);
    EXPECT_EQ(caught.qualifier, c.qualifier);
    EXPECT_EQ(caught.severity, 0);
    // The information is the offending value itself, with its sign; neither the bound it missed
    // nor the distance to it is reported.
    EXPECT_EQ(caught.information, c.value);
    EXPECT_TRUE(KzfRange_CheckInFrame().Contains(caught.address));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(caught.frame), checkingFrame);
  });
}

// The values miss 1 to 10 on both sides, from the nearest (0 and 11) to the extremes of int32_t.
// Kinds 0, 2, 3, 6 and 7 share ExcepOrdinalValue; the qualifier tells the first three apart, and 6
// and 7 carry none.
INSTANTIATE_TEST_SUITE_P(Kinds, RangeCheck,
                         testing::Values(RangeCase{0, 0, rt::ExcepOrdinalValue, rt::ExcepAssignStatement},
                                         RangeCase{1, 11, rt::ExcepActualDiscriminant, 0},
                                         RangeCase{2, -5, rt::ExcepOrdinalValue, rt::ExcepValueParameter},
                                         RangeCase{3, INT32_MAX, rt::ExcepOrdinalValue, rt::ExcepInputValue},
                                         RangeCase{4, 11, rt::ExcepArrayIndex, 0},
                                         RangeCase{5, 0, rt::ExcepStringIndex, 0},
                                         RangeCase{6, INT32_MIN, rt::ExcepOrdinalValue, 0},
                                         RangeCase{7, 12, rt::ExcepOrdinalValue, 0}));

TEST(RangeCheck, AValueWithinTheBoundsPasses) {
  test::WithSystemHandler([] {
    // Both bounds belong to the range, so 1 and 10 pass just as 5 does.
    for (int32_t value : {1, 5, 10}) {
      test::Caught caught = test::Protect([&] { CheckInFrame(4, value, 1, 10); });
      EXPECT_FALSE(caught.taken) << value;
    }
    // A range of a single value is valid, and the comparison is signed: -7 lies within -7 to -7.
    test::Caught single = test::Protect([&] { CheckInFrame(4, -7, -7, -7); });
    EXPECT_FALSE(single.taken);
  });
}

TEST(RangeCheck, ContinuedTheValueGoesOn) {
  test::WithSystemHandler([] {
    test::ContinueUnhandled();
    // The value is not clamped when the check is continued: 42 comes back, not the upper bound 10.
    EXPECT_EQ(CheckInFrame(4, 42, 1, 10), 42);
    EXPECT_EQ(rt::CurrentThreadBlock()->records[0].information, 42);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

// The checked divisions, called as compiled code calls them.
enum class DivisionForm { Int32, Int64, Uint32, Uint64 };

// One row serves all four forms, so the operands are kept as 64-bit patterns. For the unsigned
// forms a negative number stands for the large value with the same bits: -1 in a Uint64 row is
// 2^64 - 1.
struct DivisionCase {
  const char* name;
  DivisionForm form;
  int64_t dividend, divisor;
  bool raises;
  int64_t quotient, remainder;  // as the entry returns them (continued: dividend, 0)
};

// Narrows the operands to the form of the row, calls its entry and brings the result into one type
// for comparison. The division entries are called directly from here, so this is the frame and
// address range that a raised exception must name.
FAULT_PROCEDURE_SECTION(DivideChecked)
IN_FAULT_SECTION(DivideChecked) kz_division DivideChecked(const DivisionCase& c) {
  RT_ENTER(frame, rt::kStandardMarker);
  checkingFrame = reinterpret_cast<uintptr_t>(&frame);
  kz_division result{};
  switch (c.form) {
    case DivisionForm::Int32:
      // The casts keep the low halves: 0x1'0000'0009 becomes 9 and 0x1'0000'0002 becomes 2, which
      // gives 4 with remainder 1.
      result = kz_divide_int32(static_cast<int32_t>(c.dividend), static_cast<int32_t>(c.divisor));
      break;
    case DivisionForm::Int64: result = kz_divide_int64(c.dividend, c.divisor); break;
    case DivisionForm::Uint32: {
      // A divisor of -1 turns into 0xFFFF'FFFF here, so 0xFFFF'FFFE divided by it gives 0 and
      // leaves the whole dividend as remainder.
      kz_unsigned_division u =
          kz_divide_uint32(static_cast<uint32_t>(c.dividend), static_cast<uint32_t>(c.divisor));
      result = {static_cast<int64_t>(u.quotient), static_cast<int64_t>(u.remainder)};
      break;
    }
    case DivisionForm::Uint64: {
      kz_unsigned_division u =
          kz_divide_uint64(static_cast<uint64_t>(c.dividend), static_cast<uint64_t>(c.divisor));
      // Results above INT64_MAX turn negative, which matches how the rows write them: 2^64 - 2 is
      // compared as -2.
      result = {static_cast<int64_t>(u.quotient), static_cast<int64_t>(u.remainder)};
      break;
    }
  }
  RT_LEAVE(frame);
  return result;
}

class CheckedDivision : public testing::TestWithParam<DivisionCase> {};

TEST_P(CheckedDivision, GivesQuotientAndRemainderOrRaisesAtTheCaller) {
  const DivisionCase& c = GetParam();
  test::WithSystemHandler([&] {
    test::Caught caught = test::Protect([&] { DivideChecked(c); });
    ASSERT_EQ(caught.taken, c.raises);
    // A row that does not raise has nothing in caught to compare; its quotient and remainder are
    // checked by the next test.
    if (!c.raises) return;
    EXPECT_EQ(caught.code, rt::ExcepIllegalValue);
    // The qualifier is the same for a quotient that does not fit, so the rows dividing the least
    // value by -1 expect ExcepDivZero too.
    EXPECT_EQ(caught.qualifier, rt::ExcepDivZero);
    EXPECT_EQ(caught.severity, 0);
    EXPECT_EQ(caught.information, 0);
    EXPECT_TRUE(KzfRange_DivideChecked().Contains(caught.address));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(caught.frame), checkingFrame);
  });
}

// Runs the raising and the plain rows alike. A continued division acts as if the divisor were 1,
// so 1234 by 0 yields 1234 with remainder 0.
TEST_P(CheckedDivision, ContinuedDividesByOne) {
  const DivisionCase& c = GetParam();
  test::WithSystemHandler([&] {
    test::ContinueUnhandled();
    // Cleared first, so that a row that does not raise can show that record 0 was left untouched.
    rt::CurrentThreadBlock()->records[0].code = 0;
    kz_division result = DivideChecked(c);
    EXPECT_EQ(result.quotient, c.quotient);
    EXPECT_EQ(result.remainder, c.remainder);
    EXPECT_EQ(rt::CurrentThreadBlock()->records[0].code, c.raises ? rt::ExcepIllegalValue : 0);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

// Held in 64 bits so that -kMin32 is 2147483648; negated as an int32_t it would overflow.
constexpr int64_t kMin32 = INT32_MIN, kMin64 = INT64_MIN;

// The name of a row becomes part of its test's name, so it must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, CheckedDivision,
    testing::Values(
        // Rounded toward zero; the remainder takes the dividend's sign.
        DivisionCase{"int32", DivisionForm::Int32, -7, 2, false, -3, -1},
        DivisionCase{"int32_negative_divisor", DivisionForm::Int32, 7, -2, false, -3, 1},
        DivisionCase{"int32_least_by_one", DivisionForm::Int32, kMin32, 1, false, kMin32, 0},
        DivisionCase{"int32_by_zero", DivisionForm::Int32, 1234, 0, true, 1234, 0},
        DivisionCase{"int32_negative_by_zero", DivisionForm::Int32, -5, 0, true, -5, 0},
        // The quotient 2^31 does not fit: the trapping division faults too.
        DivisionCase{"int32_least_by_minus_one", DivisionForm::Int32, kMin32, -1, true, kMin32, 0},
        // Only the low 32 bits are the operands.
        DivisionCase{"int32_low_halves", DivisionForm::Int32, 0x1'0000'0009, 0x1'0000'0002, false, 4, 1},
        DivisionCase{"int64", DivisionForm::Int64, -0x1'0000'0001, 0x1'0000'0000, false, -1, -1},
        DivisionCase{"int64_by_zero", DivisionForm::Int64, 0x1234'5678'9ABC, 0, true, 0x1234'5678'9ABC, 0},
        DivisionCase{"int64_least_by_minus_one", DivisionForm::Int64, kMin64, -1, true, kMin64, 0},
        DivisionCase{"int32_least_by_minus_one_in_64", DivisionForm::Int64, kMin32, -1, false, -kMin32, 0},
        DivisionCase{"uint32", DivisionForm::Uint32, 0xFFFF'FFFF, 2, false, 0x7FFF'FFFF, 1},
        DivisionCase{"uint32_by_minus_one_is_by_max", DivisionForm::Uint32, 0xFFFF'FFFE, -1, false, 0, 0xFFFF'FFFE},
        DivisionCase{"uint32_by_zero", DivisionForm::Uint32, 0xFFFF'FFFF, 0, true, 0xFFFF'FFFF, 0},
        DivisionCase{"uint64", DivisionForm::Uint64, -1, 0x1'0000'0000, false, 0xFFFF'FFFF, 0xFFFF'FFFF},
        DivisionCase{"uint64_by_zero", DivisionForm::Uint64, -2, 0, true, -2, 0}),
    [](const testing::TestParamInfo<DivisionCase>& info) { return std::string(info.param.name); });

}  // namespace
