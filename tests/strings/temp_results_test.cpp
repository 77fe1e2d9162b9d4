/*
 * Checks concatenation, tail extraction and blank trimming on the temporaries at the top of the
 * temporary stack. A case that uses a Beyond guard sets it up first, then pushes its operands,
 * runs the operation and reads back the top temporary. The result must end at beyond.start(),
 * where the operands' storage ended, with the guard bytes unchanged. Refused operations run twice,
 * first with the exception taken and then with the raise returning, and the second run needs the
 * operands the first one left in place.
 */
#include "strings/temp_results.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"
#include "temp_support.h"

namespace {

using namespace std::string_literals;
using stringtest::Beyond;
using stringtest::Push;
using stringtest::TopIsWellFormed;
using stringtest::TopTempEnd;
using stringtest::TopText;

// Distinct characters, none a blank or a zero.
std::string Text(size_t length, char first) {
  std::string s;
  // The letters repeat after 26, so Text(28, 'a') ends in "zab"; a piece moved to a wrong place
  // shows unless it is off by a multiple of 26.
  for (size_t k = 0; k < length; ++k) s += static_cast<char>(first + k % 26);
  return s;
}

// Every short length, and lengths on both sides of each width the
// characters are moved in (8, 16, 32, 64 bytes, then a long move).
TEST(ConcatTemps, EveryPairOfLengthsEndsWhereTheOperandsEnded) {
  std::vector<size_t> lengths;
  for (size_t length = 0; length <= 13; ++length) lengths.push_back(length);
  for (size_t length : {15, 16, 17, 31, 32, 33, 63, 64, 65, 200}) lengths.push_back(length);
  test::OnProgramStack([&] {
    for (size_t left : lengths) {
      for (size_t right : lengths) {
        Beyond beyond;
        // Lower case for the right operand and capitals for the left show where each character
        // came from: 2 + 3 must read "ABabc".
        Push(Text(right, 'a'));
        Push(Text(left, 'A'));
        rt::ConcatTemps();
        SCOPED_TRACE(testing::Message() << left << " + " << right);
        EXPECT_EQ(TopText(), Text(left, 'A') + Text(right, 'a'));
        EXPECT_TRUE(TopIsWellFormed());
        EXPECT_EQ(TopTempEnd(), beyond.start());
        EXPECT_TRUE(beyond.Untouched());
        // Drops the result and the guard together; Beyond has no destructor to do it, and the
        // loops build 576 of them.
        beyond.Release();
      }
    }
  });
}

TEST(ConcatTemps, TheRightOperandIsPushedFirst) {
  test::OnProgramStack([] {
    // s1 + " jumps over " + s2
    Push("the lazy dog.");
    Push(" jumps over ");
    Push("The quick brown fox");
    // The first call joins the upper two temporaries into 31 characters, the second adds the 13 of
    // "the lazy dog." to make 44.
    rt::ConcatTemps();
    rt::ConcatTemps();
    EXPECT_EQ(TopText(), "The quick brown fox jumps over the lazy dog.");
    EXPECT_EQ(rt::DescriptorArea(stringtest::TopDescriptor()), 48u);
    // Two empty operands must still leave one temporary, so the drops below find the empty result
    // and then the 44 characters under it.
    Push("");
    Push("");
    rt::ConcatTemps();
    EXPECT_EQ(stringtest::TopDescriptor(), rt::MakeStringDescriptor(0));
    EXPECT_EQ(rt::DropTemp(), 0u);
    EXPECT_EQ(rt::DropTemp(), 44u);
  });
}

TEST(ConcatTemps, AResultBeyondTheDescriptorFieldsIsRefused) {
  // Each length fits a descriptor by itself; only the sum, 70000, does not.
  std::string left(40000, 'l');
  std::string right(30000, 'r');
  test::OnProgramStack([&] {
    Beyond beyond;
    Push(right);
    Push(left);
    const uint8_t* operands = rt::tempStack.top;
    test::Caught c = test::Protect([] { rt::ConcatTemps(); });
    ASSERT_TRUE(c.taken);  // whatever the check options
    EXPECT_EQ(c.code, rt::ExcepLocalLimit);
    EXPECT_EQ(c.qualifier, rt::ExcepStringSizeError);
    EXPECT_EQ(c.information, 70000);
    EXPECT_EQ(rt::tempStack.top, operands);  // raised before anything moved
    EXPECT_EQ(TopText(), left);

    // From here the raise returns, and the call joins the operands that the refused call left
    // behind. The left one stays whole and the right one is cut at kMaxDescriptorCount.
    test::ContinuingRaises continuing;
    rt::ConcatTemps();
    EXPECT_EQ(test::LastTrapped().code, rt::ExcepLocalLimit);
    EXPECT_EQ(rt::DescriptorCount(stringtest::TopDescriptor()), rt::kMaxDescriptorCount);
    EXPECT_EQ(TopText(), left + right.substr(0, rt::kMaxDescriptorCount - left.size()));
    EXPECT_TRUE(TopIsWellFormed());
    EXPECT_EQ(TopTempEnd(), beyond.start());
    EXPECT_TRUE(beyond.Untouched());
  });
}

struct TailCase {
  const char* text;
  int32_t position;
  const char* result;  // null: ExcepSubstring, the temporary unchanged
};

// Positions count from 1, so position p drops p - 1 characters: 6 drops "abcde" and leaves
// "fghij". One past the end is still valid and gives an empty tail, 11 for ten characters and 1
// for an empty text. INT32_MIN is a case of its own because subtracting 1 from it overflows.
const TailCase kTailCases[] = {
    {"abcdefghij", 1, "abcdefghij"},
    {"abcdefghij", 2, "bcdefghij"},
    {"abcdefghij", 6, "fghij"},
    {"abcdefghij", 10, "j"},
    {"abcdefghij", 11, ""},
    {"abcdefghij", 12, nullptr},
    {"abcdefghij", 0, nullptr},
    {"abcdefghij", -3, nullptr},
    {"", 1, ""},
    {"", 2, nullptr},
    {"", 0, nullptr},
    {"ExcepStringOverflow", 6, "StringOverflow"},
    {"abc", 3, "c"},
    {"abcdefg", 4, "defg"},
    {"abcdefghijklm", 2, "bcdefghijklm"},
    {"abcd", INT32_MIN, nullptr},
    {"abcd", INT32_MAX, nullptr},
};

class TailSubstring : public testing::TestWithParam<TailCase> {};

TEST_P(TailSubstring, KeepsTheTailOrReportsABadPosition) {
  const TailCase& c = GetParam();
  test::OnProgramStack([&] {
    Beyond beyond;
    Push(c.text);
    if (c.result != nullptr) {
      rt::TailSubstring(c.position);
      EXPECT_EQ(TopText(), c.result);
    } else {
      const uint8_t* top = rt::tempStack.top;
      test::Caught caught = test::Protect([&] { rt::TailSubstring(c.position); });
      ASSERT_TRUE(caught.taken);  // whatever the check options
      EXPECT_EQ(caught.code, rt::ExcepSubstring);
      EXPECT_EQ(caught.qualifier, rt::ExcepNoQualifier);
      EXPECT_EQ(rt::tempStack.top, top);
      // Continued, the temporary is left as it was.
      test::ContinuingRaises continuing;
      rt::TailSubstring(c.position);
      EXPECT_EQ(test::LastTrapped().code, rt::ExcepSubstring);
      EXPECT_EQ(rt::tempStack.top, top);
      EXPECT_EQ(TopText(), c.text);
    }
    EXPECT_TRUE(TopIsWellFormed());
    EXPECT_EQ(TopTempEnd(), beyond.start());
    EXPECT_TRUE(beyond.Untouched());
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, TailSubstring, testing::ValuesIn(kTailCases));

TEST(TailSubstringAllPositions, EveryTailOfEveryShortTemporary) {
  test::OnProgramStack([] {
    for (size_t length = 0; length <= 13; ++length) {
      std::string text = Text(length, 'a');
      // Runs to length + 1, the last valid position, where substr(length) gives an empty string
      // instead of throwing; length 0 thus still gets one case.
      for (size_t position = 1; position <= length + 1; ++position) {
        Beyond beyond;
        Push(text);
        rt::TailSubstring(static_cast<int32_t>(position));
        SCOPED_TRACE(testing::Message() << text << " from " << position);
        EXPECT_EQ(TopText(), text.substr(position - 1));
        EXPECT_TRUE(TopIsWellFormed());
        EXPECT_EQ(TopTempEnd(), beyond.start());
        EXPECT_TRUE(beyond.Untouched());
        beyond.Release();
      }
    }
  });
}

struct TrimCase {
  std::string text;
  std::string right;  // after TrimRight
  std::string left;   // after TrimLeft
};

// The s suffix keeps what follows the embedded zero, which a plain literal converted to
// std::string would lose. Texts made only of blanks must become empty from either side, and the
// rows with 5000 blanks exercise long runs.
const TrimCase kTrimCases[] = {
    {"Weds ", "Weds", "Weds "},
    {"     ", "", ""},
    {"Thurs", "Thurs", "Thurs"},
    {"", "", ""},
    {" ", "", ""},
    {"  a b  ", "  a b", "a b  "},
    {"   Sun", "   Sun", "Sun"},
    {"x         ", "x", "x         "},
    {"         x", "         x", "x"},
    {"\t tab\t ", "\t tab\t", "\t tab\t "},  // only 0x20 is a blank
    {"a\0  "s, "a\0"s, "a\0  "s},
    {"  ExcepSubstring   ", "  ExcepSubstring", "ExcepSubstring   "},
    {std::string(5000, ' ') + "x", std::string(5000, ' ') + "x", "x"},
    {"x" + std::string(5000, ' '), "x", "x" + std::string(5000, ' ')},
};

class Trim : public testing::TestWithParam<TrimCase> {};

TEST_P(Trim, RemovesBlanksOnOneSideOnly) {
  const TrimCase& c = GetParam();
  test::OnProgramStack([&] {
    for (bool trimRight : {true, false}) {
      Beyond beyond;
      Push(c.text);
      if (trimRight)
        rt::TrimRight();
      else
        rt::TrimLeft();
      EXPECT_EQ(TopText(), trimRight ? c.right : c.left) << (trimRight ? "right" : "left");
      EXPECT_TRUE(TopIsWellFormed());
      EXPECT_EQ(TopTempEnd(), beyond.start());
      EXPECT_TRUE(beyond.Untouched());
      beyond.Release();
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, Trim, testing::ValuesIn(kTrimCases));

}  // namespace
