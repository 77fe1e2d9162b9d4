/*
 * Checks how rt::SplitArguments cuts a text at its blanks and quotes into the entries of an
 * ArgumentTable. A list of cases runs through one parameterised test, and three single tests look
 * at the slot behind the last argument, the length bound and the unsplit rest. Each table starts
 * with a count of 1, since arguments are stored from entry 1 on.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/argument_table.h"

namespace {

struct SplitCase {
  const char* name;
  std::string text;
  int32_t count;
  std::vector<std::string> entries;  // entries 1 .. count-1
};

std::string Repeat(const std::string& piece, int times, const std::string& separator = " ") {
  std::string out;
  for (int i = 0; i < times; ++i) out += (i ? separator : "") + piece + std::to_string(i + 1);
  return out;
}

class SplitTest : public testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, GivesTheEntries) {
  const SplitCase& c = GetParam();
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, c.text.data(), static_cast<int32_t>(c.text.size()));
  ASSERT_EQ(table.argumentCount, c.count);
  // Stops here on a case whose count and list disagree, as the loop below would index past the
  // list.
  ASSERT_EQ(c.entries.size(), static_cast<size_t>(c.count - 1));
  for (int32_t k = 1; k < c.count; ++k)
    EXPECT_EQ(std::string(table.entries[k].start, table.entries[k].length), c.entries[k - 1]) << "entry " << k;
}

const std::string kFourteen = Repeat("a", 14);

// After the fourteenth argument one blank is skipped and the rest becomes entry 15 unsplit, so two
// trailing blanks leave " " and a count of 16. Only 255 characters are read: 250 and a blank leave
// room for "abcd".
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    testing::Values(
        SplitCase{"Empty", "", 1, {}},
        SplitCase{"OnlyBlanks", "   ", 1, {}},
        SplitCase{"BlanksAround", "  a  b ", 3, {"a", "b"}},
        SplitCase{"QuotedBlank", "'a b' c", 3, {"a b", "c"}},
        SplitCase{"ClosingQuoteEndsArgument", "'ab'cd", 3, {"ab", "cd"}},
        SplitCase{"QuoteInsideIsOrdinary", "x'y", 2, {"x'y"}},
        SplitCase{"EmptyQuoted", "''", 2, {""}},
        SplitCase{"Unterminated", "'abc", 2, {"abc"}},
        SplitCase{"DoubleQuotes", "\"a b\" c", 3, {"a b", "c"}},
        SplitCase{"DoubleQuoteClosing", "\"ab\"cd", 3, {"ab", "cd"}},
        SplitCase{"DoubleUnterminated", "\"abc", 2, {"abc"}},
        SplitCase{"TabIsNotASeparator", "a\tb", 2, {"a\tb"}},
        SplitCase{"Fourteen", kFourteen, 15,
                  {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13", "a14"}},
        SplitCase{"Fifteen", Repeat("a", 15), 16,
                  {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13", "a14", "a15"}},
        SplitCase{"FourteenAndTwoBlanks", kFourteen + "  ", 16,
                  {"a1", "a2", "a3", "a4", "a5", "a6", "a7", "a8", "a9", "a10", "a11", "a12", "a13", "a14", " "}},
        SplitCase{"Over255IsCut", std::string(250, 'x') + " abcdefghij", 3,
                  {std::string(250, 'x'), "abcd"}}),
    [](const testing::TestParamInfo<SplitCase>& info) { return info.param.name; });

// The two arguments fill entries 1 and 2; entry 3 points just behind the text with length 0.
TEST(Split, EntryAfterTheLastArgumentHoldsTheEnd) {
  std::string text = "a b";
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, text.data(), 3);
  EXPECT_EQ(table.entries[3].start, text.data() + 3);
  EXPECT_EQ(table.entries[3].length, 0);
}

TEST(Split, OnlyTheGivenLengthIsRead) {
  std::string text = "ab   cd";  // the length ends between the blanks
  rt::ArgumentTable table{nullptr, 1, {}};
  // Four characters cover "ab" and two of the three blanks, so "cd" at offset 5 must not appear.
  rt::SplitArguments(&table, text.data(), 4);
  ASSERT_EQ(table.argumentCount, 2);
  EXPECT_EQ(std::string(table.entries[1].start, table.entries[1].length), "ab");
}

TEST(Split, FifteenthEntryStartsAtTheRest) {
  std::string text = Repeat("a", 16);
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, text.data(), static_cast<int32_t>(text.size()));
  ASSERT_EQ(table.argumentCount, 16);
  EXPECT_EQ(std::string(table.entries[15].start, table.entries[15].length), "a15 a16");
}

}  // namespace
