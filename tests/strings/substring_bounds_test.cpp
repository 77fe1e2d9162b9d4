/*
 * Checks how a pair of 1-based, inclusive bounds is turned into a pointer and count within a
 * string. Each case runs under three markers, first with raises continued and then with a handler:
 * bounds outside the string are clamped when the call returns, but raise only under the substring
 * check. Further tests cover a string of length 0 and the frame and address reported with the
 * raise.
 */
#include "strings/substring_bounds.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"
#include "temp_support.h"

namespace {

const char kTen[] = "abcdefghij";

struct BoundsCase {
  int32_t first, last;
  // An empty result starts at offset 0 whatever first was, as for (7, 2); for (8, 20) last is cut
  // to 10, giving offset 7 and count 3.
  uint32_t offset, count;  // the clamped substring
  bool flagged;
};

// In the two INT32 rows last - first does not fit in an int32_t, so the count cannot be taken from
// the raw bounds in that type.
const BoundsCase kBoundsCases[] = {
    {1, 10, 0, 10, false},
    {3, 5, 2, 3, false},
    {10, 10, 9, 1, false},
    {11, 10, 0, 0, true},   // empty: i = j + 1
    {0, 3, 0, 3, true},     // below
    {8, 20, 7, 3, true},    // beyond
    {-5, 30, 0, 10, true},  // below and beyond
    {5, 4, 0, 0, true},
    {7, 2, 0, 0, true},
    {15, 20, 0, 0, true},
    {1, 0, 0, 0, true},
    {0, 0, 0, 0, true},
    {INT32_MIN, INT32_MAX, 0, 10, true},
    {INT32_MAX, INT32_MIN, 0, 0, true},
};

class SubstringBounds : public testing::TestWithParam<BoundsCase> {};

TEST_P(SubstringBounds, ClampsAndRaisesOnlyWithTheSubstringCheck) {
  const BoundsCase& c = GetParam();
  test::OnProgramStack([&] {
    rt::Substring s{};
    auto clamp = [&] { s = rt::SubstringBounds(kTen, 10, c.first, c.last); };
    for (uint32_t marker :
         {stringtest::kChecksOff, stringtest::kOverflowCheck, stringtest::kSubstringCheck}) {
      bool checked = marker == stringtest::kSubstringCheck;
      SCOPED_TRACE(testing::Message() << std::hex << marker);
      {
        test::ContinuingRaises continuing;
        // Cleared so that a result left by the previous marker cannot pass for this one.
        s = {};
        stringtest::WithMarker(marker, clamp);
        EXPECT_EQ(test::LastTrapped().count, checked && c.flagged ? 1 : 0);
        if (test::LastTrapped().count > 0) {
          EXPECT_EQ(test::LastTrapped().code, rt::ExcepSubstring);
          EXPECT_EQ(test::LastTrapped().qualifier, rt::ExcepNoQualifier);
        }
        // Continued or unchecked, the bounds are clamped.
        EXPECT_EQ(s.first, reinterpret_cast<const uint8_t*>(kTen) + c.offset);
        EXPECT_EQ(s.count, c.count);
      }
      // The continuing scope has ended, so here a raise leaves the call and reaches Protect.
      test::Caught caught = test::Protect([&] { stringtest::WithMarker(marker, clamp); });
      EXPECT_EQ(caught.taken, checked && c.flagged);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, SubstringBounds, testing::ValuesIn(kBoundsCases));

TEST(SubstringBoundsOfEmpty, AnEmptyStringYieldsOnlyEmptySubstrings) {
  test::OnProgramStack([] {
    // The characters of kTen do not matter here; the length 0 passed with them decides.
    rt::Substring s = rt::SubstringBounds(kTen, 0, 1, 0);
    EXPECT_EQ(s.count, 0u);
    EXPECT_EQ(s.first, reinterpret_cast<const uint8_t*>(kTen));
    s = rt::SubstringBounds(kTen, 0, 1, 1);
    EXPECT_EQ(s.count, 0u);
  });
}

// The runtime's errors are reported at the compiled procedure that called
// the operation, in that procedure's frame.
TEST(SubstringBoundsPosition, IsTheCompiledCaller) {
  test::OnProgramStack([] {
    rt::ProcedureFrame* inner = nullptr;
    test::Caught c = test::Protect([&] {
      stringtest::WithMarker(stringtest::kSubstringCheck, [&] {
        // Taken inside the callback, where the current frame is the one the raise must report.
        inner = rt::currentFrame;
        rt::SubstringBounds(kTen, 10, 0, 3);
      });
    });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.frame, inner);
    auto address = reinterpret_cast<uintptr_t>(c.address);
    auto start = reinterpret_cast<uintptr_t>(&stringtest::RunInFrame);
    EXPECT_GT(address, start);
    // The reported address is expected within the first 1024 bytes from the start of RunInFrame,
    // which makes the call and so stands for the compiled procedure.
    EXPECT_LT(address, start + 1024);
  });
}

}  // namespace
