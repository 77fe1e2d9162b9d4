// The runtime checks that replace the overflow and bound-check traps.

#include "exceptions/arithmetic_checks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "exceptions/exception_codes.h"
#include "fault_support.h"
#include "support/catch.h"

namespace {

// Set by whichever checking procedure ran last and read after it has been left, so it is kept as a
// number to compare and not to follow.
uintptr_t checkingFrame;  // the checking procedure's frame

// Goes with KzfRange_AddChecked(), the address range against which the test checks the reported
// address.
FAULT_PROCEDURE_SECTION(AddChecked)
IN_FAULT_SECTION(AddChecked) int32_t AddChecked(int32_t a, int32_t b) {
  RT_ENTER(frame, rt::kStandardMarker);
  checkingFrame = reinterpret_cast<uintptr_t>(&frame);
  int32_t sum;
  // The builtin stores the wrapped sum even when it reports an overflow, so sum is defined if the
  // raise returns: INT32_MAX + 1 gives INT32_MIN.
  if (__builtin_add_overflow(a, b, &sum)) rt::RaiseIntegerOverflow();
  RT_LEAVE(frame);
  return sum;
}

FAULT_PROCEDURE_SECTION(CheckInFrame)
IN_FAULT_SECTION(CheckInFrame)
int32_t CheckInFrame(uint32_t kind, int32_t value, int32_t lower, int32_t upper) {
  // The kind travels in the frame's marker alone; CheckRange receives just the value and its
  // bounds.
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  checkingFrame = reinterpret_cast<uintptr_t>(&frame);
  // Returns when the value is within the bounds or the exception is continued; the value is then
  // handed back unchanged in both cases.
  rt::CheckRange(value, lower, upper);
  RT_LEAVE(frame);
  return value;
}

TEST(IntegerOverflowCheck, RaisesAtTheCompiledCaller) {
  test::WithSystemHandler([] {
    // Volatile, so that the compiler cannot work out the overflow in advance.
    volatile int32_t largest = INT32_MAX;
    test::Caught caught = test::Protect([&] { AddChecked(largest, 1); });
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, rt::ExcepIntegerOverflow);
    EXPECT_EQ(caught.qualifier, 0);
    EXPECT_EQ(caught.severity, 0);
    EXPECT_EQ(caught.information, 0);
    // The address must lie in the procedure that made the check, not in the runtime routine that
    // raised.
    EXPECT_TRUE(KzfRange_AddChecked().Contains(caught.address));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(caught.frame), checkingFrame);
  });
}

TEST(IntegerOverflowCheck, ContinuedTheSumWrapsAround) {
  test::WithSystemHandler([] {
    // With no handler to take it, the exception is continued and the raise returns to AddChecked.
    test::ContinueUnhandled();
    volatile int32_t largest = INT32_MAX;
    EXPECT_EQ(AddChecked(largest, 1), INT32_MIN);
    // The record can still be read after the exception is over, while nesting is already back to
    // 0.
    EXPECT_EQ(rt::CurrentThreadBlock()->records[0].code, rt::ExcepIntegerOverflow);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

struct RangeCase {
  uint32_t kind;
  int32_t value;
  uint8_t code, qualifier;
};

class RangeCheck : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeCheck, ReportsTheKindOfItsFrameWithTheValue) {
  const RangeCase& c = GetParam();
  test::WithSystemHandler([&] {
    // Each value in the table lies outside 1..10, at the nearest distance (0 and 11) or at the
    // limits of int32_t.
    test::Caught caught = test::Protect([&] { CheckInFrame(c.kind, c.value, 1, 10); });
    ASSERT_TRUE(caught.taken);
    EXPECT_EQ(caught.code, c.code);
    EXPECT_EQ(caught.qualifier, c.qualifier);
    EXPECT_EQ(caught.severity, 0);
    EXPECT_EQ(caught.information, c.value);
    EXPECT_TRUE(KzfRange_CheckInFrame().Contains(caught.address));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(caught.frame), checkingFrame);
  });
}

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
    // Both bounds belong to the range, so 1 and 10 pass.
    for (int32_t value : {1, 5, 10}) {
      test::Caught caught = test::Protect([&] { CheckInFrame(4, value, 1, 10); });
      EXPECT_FALSE(caught.taken) << value;
    }
    // Equal bounds leave a range of one value, here a negative one.
    test::Caught single = test::Protect([&] { CheckInFrame(4, -7, -7, -7); });
    EXPECT_FALSE(single.taken);
  });
}

TEST(RangeCheck, ContinuedTheValueGoesOn) {
  test::WithSystemHandler([] {
    test::ContinueUnhandled();
    // 42 exceeds the upper bound 10; continued, it is returned as it was, not clipped to the
    // range.
    EXPECT_EQ(CheckInFrame(4, 42, 1, 10), 42);
    EXPECT_EQ(rt::CurrentThreadBlock()->records[0].information, 42);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, 0);
  });
}

}  // namespace
