// ReadChars, which copies the characters of the current line, and
// AccumulateDigit, which adds a digit to a number being read.

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "input/accumulate_digit.h"
#include "input/buffer_variable.h"
#include "input/eof_eoln.h"
#include "input/get_put.h"
#include "input/read_chars.h"
#include "input/string_source.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"

namespace {

struct ReadCharsCase {
  const char* name;
  std::string text;
  int skip;        // elements passed with Get first
  int32_t count;
  std::string copied;
  int32_t left;    // the count left
  std::string next;  // the element then current: a character, or "eol"
};

class ReadChars : public testing::TestWithParam<ReadCharsCase> {};

TEST_P(ReadChars, CopiesTheCurrentLine) {
  const ReadCharsCase& c = GetParam();
  test::OnProgramStack([&] {
    test::ContinuingRaises continuing;
    rt::FileRecord file;
    rt::BeginReadStr(&file, static_cast<uint32_t>(c.text.size()), reinterpret_cast<const uint8_t*>(c.text.data()));
    for (int i = 0; i < c.skip; ++i) {
      rt::Eof(&file);
      rt::Get(&file);
    }
    uint8_t area[16] = {};
    rt::CharDestination destination{area, c.count};
    rt::ReadChars(&file, &destination);
    int32_t copied = static_cast<int32_t>(destination.address - area);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(area), static_cast<size_t>(copied)), c.copied);
    EXPECT_EQ(destination.count, c.left);
    std::string next = rt::Eoln(&file) ? "eol" : std::string(1, static_cast<char>(*rt::BufferVariable(&file)));
    EXPECT_EQ(next, c.next);
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadChars,
    testing::Values(
        // Stopped by its count, the last character copied is consumed.
        ReadCharsCase{"CountShorterThanTheLine", "abcde\n", 0, 3, "abc", 0, "d"},
        ReadCharsCase{"CountAsLongAsTheLine", "abc\nd", 0, 3, "abc", 0, "eol"},
        // Stopped by the line end, the line end stays current.
        ReadCharsCase{"CountLongerThanTheLine", "ab\ncd", 0, 5, "ab", 3, "eol"},
        ReadCharsCase{"AtALineEnd", "\nab", 0, 5, "", 5, "eol"},
        ReadCharsCase{"LastLineWithoutItsEnd", "ab", 0, 9, "ab", 7, "eol"},
        ReadCharsCase{"FromTheMiddleOfALine", "abcdef\n", 2, 3, "cde", 0, "f"},
        ReadCharsCase{"CrLfStops", "xy\r\nz", 0, 4, "xy", 2, "eol"},
        // A count of 0 (or less) copies and consumes nothing.
        ReadCharsCase{"CountZero", "abc", 0, 0, "", 0, "a"},
        ReadCharsCase{"CountZeroAfterAGet", "abc", 1, 0, "", 0, "b"},
        ReadCharsCase{"CountNegative", "abc", 0, -1, "", -1, "a"}),
    [](const auto& info) { return std::string(info.param.name); });

// Pieces read one after the other put the line together.
TEST(ReadCharsPieces, FollowOneAnother) {
  test::OnProgramStack([] {
    test::ContinuingRaises continuing;
    const std::string text = "abcdefg\r\nhi";
    rt::FileRecord file;
    rt::BeginReadStr(&file, static_cast<uint32_t>(text.size()), reinterpret_cast<const uint8_t*>(text.data()));
    std::string line;
    uint8_t area[2];
    while (!rt::Eoln(&file)) {
      rt::CharDestination destination{area, 2};
      rt::ReadChars(&file, &destination);
      line.append(reinterpret_cast<char*>(area), static_cast<size_t>(destination.address - area));
    }
    EXPECT_EQ(line, "abcdefg");
    rt::Get(&file);
    EXPECT_EQ(*rt::BufferVariable(&file), 'h');
    EXPECT_EQ(test::LastTrapped().count, 0);
  });
}

struct DigitCase {
  int32_t value;
  char digit;
  bool overflows;
  int32_t result;
};

TEST(AccumulateDigit, AddsTheDigitOrReportsOverflow) {
  const DigitCase cases[] = {
      {0, '0', false, 0},
      {0, '9', false, 9},
      {12, '3', false, 123},
      {214748364, '7', false, INT_MAX},
      {214748364, '8', true, 214748364},   // the addition overflows
      {214748365, '0', true, 214748365},   // the multiplication overflows
      {INT_MAX, '0', true, INT_MAX},
      {-214748364, '8', false, -2147483640 + 8},
      {-214748365, '0', true, -214748365},
  };
  for (const DigitCase& c : cases) {
    int32_t value = c.value;
    EXPECT_EQ(rt::AccumulateDigit(static_cast<uint8_t>(c.digit), &value), c.overflows) << c.value << " " << c.digit;
    EXPECT_EQ(value, c.result) << c.value << " " << c.digit;
  }
}

}  // namespace
