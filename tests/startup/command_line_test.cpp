/*
 * Checks that rt::BuildCommandLine joins argv into one text from which rt::SplitArguments recovers
 * the same arguments. The buffer receives the program name, a terminator, the argument text and
 * another terminator. Further tests cover the argument lists it refuses, the behaviour of a real
 * program given such lists, and an empty argv or a short buffer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "startup/argument_table.h"
#include "startup/command_line.h"
#include "support/process.h"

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
  // The pointers are taken only once argv is complete: a later push_back could move the strings
  // and leave them dangling.
  std::vector<char*> raw;
  for (std::string& a : argv) raw.push_back(a.data());
  char text[512];
  rt::BuildCommandLine(static_cast<int>(raw.size()), raw.data(), text, sizeof text);
  ASSERT_STREQ(text, "/bin/prog");
  // The argument text starts behind the name's terminator, here at offset 10.
  const char* arguments = text + std::strlen(text) + 1;
  rt::ArgumentTable table{nullptr, 1, {}};
  rt::SplitArguments(&table, arguments, rt::BoundedLength(arguments, 255));
  ASSERT_EQ(table.argumentCount, static_cast<int32_t>(argv.size()));
  for (size_t k = 1; k < argv.size(); ++k)
    EXPECT_EQ(std::string(table.entries[k].start, table.entries[k].length), argv[k]);
}

// An argument with a blank, with a quote at its start or with no characters comes back whole only
// if it is enclosed in a quote character it does not contain. A quote further in is ordinary to
// the splitting.
INSTANTIATE_TEST_SUITE_P(Cases, CommandLineTest,
                         testing::Values(RoundTrip{"None", {}}, RoundTrip{"Plain", {"a", "bc"}},
                                         RoundTrip{"WithBlank", {"a b", "c"}},
                                         RoundTrip{"LeadingApostrophe", {"'x", "y"}},
                                         RoundTrip{"LeadingQuote", {"\"x"}},
                                         RoundTrip{"BlankAndQuote", {"say \"hi\""}},
                                         RoundTrip{"Empty", {"", "z"}},
                                         RoundTrip{"InnerQuotesStayPlain", {"x'y", "p\"q"}}),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return info.param.name; });

// Argument lists that the splitting cannot give back whole are said so, with
// the first argument at fault; every other one comes back whole.
TEST(CommandLine, SaysWhichArgumentsCannotBePassed) {
  // The argument number counts from 1 behind the program name, and is 0 when there is no fault or
  // the whole text is too long. The limit is 255 characters with the joining blanks: 127 + 1 + 127
  // fits, 127 + 1 + 128 does not. In the last case 251 + 1 + 3 would fit, but two quotes make it
  // 257.
  struct Case {
    std::vector<std::string> arguments;
    rt::CommandLineFault fault;
    int32_t argument;
  } cases[] = {
      {{"a'b\"c"}, rt::CommandLineFault::None, 0},  // both quotes, but no blank: passed plain
      {{"ok", "a 'b \"c"}, rt::CommandLineFault::Unquotable, 2},
      {{"'x\"", "y"}, rt::CommandLineFault::Unquotable, 1},
      {{"\"x'", "a b'\""}, rt::CommandLineFault::Unquotable, 1},
      // Found by the round-trip fuzz target: passed changed before.
      {{"a bd", "'<cx\"y", "", "'q"}, rt::CommandLineFault::Unquotable, 2},
      {{"0", "`1", "\"\x01", "", "'\"\x01"}, rt::CommandLineFault::Unquotable, 5},
      {{std::string(255, 'a')}, rt::CommandLineFault::None, 0},
      {{std::string(256, 'a')}, rt::CommandLineFault::TooLong, 0},
      {{std::string(127, 'a'), std::string(127, 'b')}, rt::CommandLineFault::None, 0},
      {{std::string(127, 'a'), std::string(128, 'b')}, rt::CommandLineFault::TooLong, 0},
      {{std::string(251, 'a'), "b c"}, rt::CommandLineFault::TooLong, 0},  // the quotes count
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {"prog"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    std::vector<char*> raw;
    for (std::string& a : argv) raw.push_back(a.data());
    // Larger than any case needs, so TooLong comes from the 255 limit and not from the buffer.
    char text[1024];
    rt::CommandLineResult result = rt::BuildCommandLine(static_cast<int>(raw.size()), raw.data(), text, sizeof text);
    EXPECT_EQ(result.fault, c.fault) << c.arguments.back();
    EXPECT_EQ(result.argument, c.argument) << c.arguments.back();
  }
}

// From outside: the program runs with its arguments whole, or not at all.
TEST(CommandLine, AProgramIsNotRunWithArgumentsOtherThanItsOwn) {
  test::ProcessResult r = test::RunProcess({test::BinPath("show_arguments"), "a b", "c'd", "x\"y", ""});
  EXPECT_EQ(r.exitCode, 0);
  // The count includes the program name; each line then gives the entry's number, length and text.
  EXPECT_EQ(r.output, "count 5\r\n1 3 [a b]\r\n2 3 [c'd]\r\n3 3 [x\"y]\r\n4 0 []\r\n");

  r = test::RunProcess({test::BinPath("show_arguments"), "fine", "it's \"quoted\""});
  EXPECT_EQ(r.exitCode, 87);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error, "Argument 2 cannot be passed: it holds a blank, or is empty or starts with a quote, and "
                     "holds both quote characters\r\n");

  // No argument is named here, as the limit applies to the joined text.
  r = test::RunProcess({test::BinPath("show_arguments"), std::string(300, 'z')});
  EXPECT_EQ(r.exitCode, 87);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error, "The arguments cannot be passed: joined by blanks they are longer than 255 characters\r\n");
}

TEST(CommandLine, WithoutArgumentsTheNameIsEmpty) {
  char text[8];
  // Filled with a non-zero byte so that both terminators must come from the call.
  std::memset(text, 'X', sizeof text);
  rt::CommandLineResult result = rt::BuildCommandLine(0, nullptr, text, sizeof text);
  EXPECT_EQ(result.fault, rt::CommandLineFault::None);
  EXPECT_EQ(text[0], '\0');
  EXPECT_EQ(text[1], '\0');
}

// Of the 64 bytes two are kept for the terminators, so the name is cut to 62 and the argument text
// is left empty.
TEST(CommandLine, TooLongTextIsCutButKeepsBothTerminators) {
  std::string name(100, 'n');
  std::string arg(100, 'a');
  char* argv[] = {name.data(), arg.data()};
  char text[64];
  std::memset(text, 'X', sizeof text);
  rt::BuildCommandLine(2, argv, text, sizeof text);
  size_t nameLength = std::strlen(text);
  EXPECT_EQ(nameLength, 62u);
  EXPECT_EQ(text[62], '\0');
  EXPECT_EQ(text[63], '\0');
}

}  // namespace
