/*
 * Checks how the runtime compares strings for equality, orders them and searches one for another.
 * Tables of cases drive parameterised tests, which push a pair of strings as temporaries through
 * TwoTemps, call the operation on the top two, and then confirm that the stack top and the bytes
 * are as before. The stack work runs inside test::OnProgramStack, and TwoTemps must live inside it
 * because it records and restores a position there. EqualStrings is also called directly on
 * character ranges, and IndexOfChar needs no temporaries at all.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "strings/string_compare.h"
#include "strings/string_search.h"
#include "support/program_stack.h"
#include "temp_support.h"

namespace {

using namespace std::string_literals;
using stringtest::Push;

// Inspecting operations leave both temporaries as they were.
class TwoTemps {
 public:
  // The mark is taken before the pushes, so the destructor can release both temporaries with one
  // restore, even when an expectation has failed. The second push lies on top, at the lower
  // address, so the snapshot runs from top_ upwards over top and then below.
  TwoTemps(const std::string& below, const std::string& top) {
    mark_ = rt::RecordTempPosition();
    Push(below);
    Push(top);
    top_ = rt::tempStack.top;
    // Two 4-byte descriptors and both areas are copied: for "abc" below "ab" that is 8 + 8 + 4 =
    // 20 bytes.
    bytes_.assign(top_, top_ + 8 + rt::StringAreaSize(static_cast<uint32_t>(below.size())) +
                            rt::StringAreaSize(static_cast<uint32_t>(top.size())));
  }
  ~TwoTemps() { rt::RestoreTempPosition(mark_); }
  bool Unchanged() const {
    return rt::tempStack.top == top_ && std::vector<uint8_t>(top_, top_ + bytes_.size()) == bytes_;
  }

 private:
  rt::TempMark mark_;
  const uint8_t* top_;
  std::vector<uint8_t> bytes_;
};

struct EqualCase {
  std::string a, b;
  bool equal;
};

const EqualCase kEqualCases[] = {
    {"One,two,", "One,two,  ", true},
    {"One,two,", "One,two,x", false},
    {"One,two,", "One,two, x", false},
    {"", "", true},
    {"", "    ", true},
    {"", "\t", false},
    {"abc", "abc", true},
    {"abc", "abd", false},
    {"abc", "ab", false},
    {"ab ", "ab", true},
    {"ab\0"s, "ab", false},  // a NUL is no blank
    {"\xFF"s, "\x7F"s, false},
    {"a ", " a", false},
};

class EqualStrings : public testing::TestWithParam<EqualCase> {};

TEST_P(EqualStrings, PadsTheShorterWithBlanks) {
  const EqualCase& c = GetParam();
  auto size = [](const std::string& s) { return static_cast<uint32_t>(s.size()); };
  EXPECT_EQ(rt::EqualStrings(c.a.data(), size(c.a), c.b.data(), size(c.b)), c.equal);
  // The operands are swapped as well, since either one may be the shorter and need the padding.
  EXPECT_EQ(rt::EqualStrings(c.b.data(), size(c.b), c.a.data(), size(c.a)), c.equal);
  test::OnProgramStack([&] {
    TwoTemps temps(c.a, c.b);
    EXPECT_EQ(rt::EqualTemps(), c.equal);
    EXPECT_TRUE(temps.Unchanged());
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, EqualStrings, testing::ValuesIn(kEqualCases));

struct OrderCase {
  std::string lower, top;
  int order;  // of the lower temporary against the top one
};

const OrderCase kOrderCases[] = {
    {"ab", "abc", -1}, {"abc", "ab", 1},   {"abc", "abc", 0},  {"", "", 0},           {"", "a", -1},
    {"a", "", 1},      {"abd", "abc", 1},  {"abc", "abd", -1}, {"\x80"s, "\x7F"s, 1},  // unsigned bytes
    {"Z", "a", -1},    {"ab ", "ab", 1},  // no padding when ordering
    {"a\0"s, "a", 1},  {"b", "abcdef", 1},
};

class CompareTemps : public testing::TestWithParam<OrderCase> {};

TEST_P(CompareTemps, OrdersTheLowerAgainstTheTop) {
  const OrderCase& c = GetParam();
  test::OnProgramStack([&] {
    TwoTemps temps(c.lower, c.top);
    int32_t order = rt::CompareTemps();
    // Reduces the result to -1, 0 or 1, so a result of any size with the right sign passes.
    EXPECT_EQ((order > 0) - (order < 0), c.order);
    EXPECT_TRUE(temps.Unchanged());
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, CompareTemps, testing::ValuesIn(kOrderCases));

struct IndexCase {
  std::string subject, pattern;
  // Positions count from 1, and 0 means not found; the "ee" of "One,two,three,four" starts at its
  // twelfth character.
  uint32_t position;
};

const IndexCase kIndexCases[] = {
    {"One,two,three,four", "ee", 12},
    {"One,two,three,four", "", 1},
    {"", "", 1},
    {"", "a", 0},
    {"ab", "abc", 0},
    {"One,two,three,four", "four", 15},
    {"One,two,three,four", "fours", 0},
    {"One,two,three,four", "O", 1},
    {"One,two,three,four", "r", 11},
    {"One,two,three,four", "x", 0},
    {"aaab", "aab", 2},  // a partial match resumes after the hit
    {"abababc", "ababc", 3},
    {"abcabd", "abd", 4},
    {"abc", "bc", 2},
    {"abc", "bcd", 0},  // would run past the end
    {"xa", "a\0"s, 0},  // nor is the zero padding after the subject part of it
    {"xab", "b\0\0"s, 0},
    {"xyz\0q"s, "\0q"s, 4},
    {"same", "same", 1},
};

class IndexOf : public testing::TestWithParam<IndexCase> {};

TEST_P(IndexOf, FindsTheFirstOccurrence) {
  const IndexCase& c = GetParam();
  test::OnProgramStack([&] {
    TwoTemps temps(c.subject, c.pattern);
    EXPECT_EQ(rt::IndexOf(), c.position);
    EXPECT_TRUE(temps.Unchanged());
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexOf, testing::ValuesIn(kIndexCases));

TEST(IndexOfChar, FindsTheFirstOccurrence) {
  EXPECT_EQ(rt::IndexOfChar("One,two,", 8, ','), 4u);
  EXPECT_EQ(rt::IndexOfChar("One,two,", 8, 'O'), 1u);
  EXPECT_EQ(rt::IndexOfChar("One,two,", 8, 'x'), 0u);
  EXPECT_EQ(rt::IndexOfChar("One,two,", 3, ','), 0u);  // only the given length is searched
  EXPECT_EQ(rt::IndexOfChar("", 0, 0), 0u);
  // The byte is sought as an unsigned value, so 0xFF must match the character '\xFF' even where
  // char is signed.
  EXPECT_EQ(rt::IndexOfChar("ab\xFF", 3, 0xFF), 3u);
}

}  // namespace
