/*
 * Turns an argv into one text, made of the program name, a NUL and the arguments, then splits the
 * part after the NUL into a table that must match the argv. The parameterized cases cover blanks,
 * quotes and an empty argument. A separate test gives the builder a buffer too small for its
 * input.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lifecycle/argument_table.h"
#include "lifecycle/command_line.h"

namespace {

struct RoundTrip {
  const char* name;
  std::vector<std::string> arguments;
};

class CommandLineTest : public testing::TestWithParam<RoundTrip> {};

// What main rebuilds from argv splits back into the same arguments.
TEST_P(CommandLineTest, SplitsBackIntoTheArguments) {
  std::vector<std::string> argv = {"/bin/prog"};
  for (const std::string& a : GetParam().arguments) argv.push_back(a);
  // Pointers are taken only once argv is complete, since push_back can reallocate and move the
  // strings.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  char text[512];
  rt::BuildCommandLine(static_cast<int>(raw.size()), raw.data(), text, sizeof text);
  ASSERT_STREQ(text, "/bin/prog");
  const char* arguments = text + std::strlen(text) + 1;
  // The count starts at 1 for the program name, which the split text does not hold; {"a", "bc"}
  // must end at 3.
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, arguments, rt::BoundedLength(arguments, 255));
  ASSERT_EQ(table.argumentCount, static_cast<int32_t>(argv.size()));
  for (size_t k = 1; k < argv.size(); ++k)
    EXPECT_EQ(std::string(table.entries[k].start, table.entries[k].length), argv[k]);
}

INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest,
                         testing::Values(RoundTrip{"None", {}}, RoundTrip{"Plain", {"a", "bc"}},
                                         RoundTrip{"WithBlank", {"a b", "c"}},
                                         RoundTrip{"LeadingApostrophe", {"'x", "y"}},
                                         RoundTrip{"LeadingQuote", {"\"x"}},
                                         RoundTrip{"BlankAndQuote", {"say \"hi\""}},
                                         RoundTrip{"Empty", {"", "z"}},
                                         RoundTrip{"InnerQuotesStayPlain", {"x'y", "p\"q"}}),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

TEST(CommandLine, TooLongTextIsCutButKeepsBothTerminators) {
  std::string name(100, 'n');
  std::string arg(100, 'a');
  char* argv[] = {name.data(), arg.data()};
  char text[64];
  // With every byte set to X, zeros at 62 and 63 must come from BuildCommandLine.
  std::memset(text, 'X', sizeof text);
  rt::BuildCommandLine(2, argv, text, sizeof text);
  size_t nameLength = std::strlen(text);
  // Two of the 64 bytes go to the terminators, which leaves room for 62 of the 100 name characters
  // and none of the argument.
  EXPECT_EQ(nameLength, 62u);
  EXPECT_EQ(text[62], '\0');
  EXPECT_EQ(text[63], '\0');
}

}  // namespace
