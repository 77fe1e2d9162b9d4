/*
 * Checks the two lookups that turn a case selector into a target, one through a list of ranges and
 * one through a jump table that ends with the default. If the target found is
 * rt::kCaseErrorTarget, both raise ExcepCASE with the selector as information.
 */
#include <gtest/gtest.h>

#include "exceptions/case_selection.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

// The ranges overlap on purpose: 5 lies in the second and the third, and must give 20.
const rt::CaseRange kRanges[] = {{1, 3, 10}, {5, 5, 20}, {4, 9, 30}, {-8, -2, 40}};

TEST(CaseSelection, RangesTakeTheFirstMatch) {
  struct Case {
    int32_t selector;
    rt::CaseTarget target;
  } cases[] = {{1, 10}, {3, 10}, {5, 20}, {4, 30}, {9, 30}, {-2, 40}, {-8, 40}, {0, 99}, {10, 99}, {-9, 99}};
  for (const Case& c : cases) EXPECT_EQ(rt::CaseRanges(c.selector, kRanges, 4, 99), c.target) << c.selector;
}

TEST(CaseSelection, JumpIndexesFromTheLowBound) {
  const rt::CaseTarget targets[] = {100, 101, 102, 999};
  struct Case {
    int32_t selector;
    rt::CaseTarget target;
  } cases[] = {{-1, 100}, {0, 101}, {1, 102}, {2, 999}, {-2, 999}, {INT32_MIN, 999}, {INT32_MAX, 999}};
  // The index is the selector minus the low bound, so -1 takes entry 0. For INT32_MAX that
  // difference exceeds int32_t, yet the default must result.
  for (const Case& c : cases) EXPECT_EQ(rt::CaseJump(c.selector, -1, 3, targets), c.target) << c.selector;
}

TEST(CaseSelection, TableWithoutDefaultRaisesCASEWithTheSelector) {
  test::OnProgramStack([] {
    test::Caught c = test::Protect([] { rt::CaseRanges(77, kRanges, 4, rt::kCaseErrorTarget); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepCASE);
    EXPECT_EQ(c.information, 77);
    const rt::CaseTarget targets[] = {1, rt::kCaseErrorTarget};
    c = test::Protect([&] { rt::CaseJump(-4, 0, 1, targets); });
    EXPECT_EQ(c.code, rt::ExcepCASE);
    EXPECT_EQ(c.information, -4);
    EXPECT_FALSE(test::Protect([&] { rt::CaseJump(0, 0, 1, targets); }).taken);
  });
}

}  // namespace
