/*
 * Compares the output of the string samples byte for byte with a table, once through a pipe, a
 * file and a terminal for each entry. The table drives the parameterized tests, and its first
 * entry also serves as the reference for the C build of `textplay1`. Lines end in CR LF on every
 * route, so a translated line end would fail too.
 */
#include <gtest/gtest.h>

#include <string>

#include "support/process.h"

namespace {

struct Sample {
  const char* name;
  const char* output;
};

// `textplay1` must stay first: the C interface test takes its expected output from `kSamples[0]`.
const Sample kSamples[] = {
    {"textplay1",
     "1.234567890\r\n"
     "12.34567890\r\n"
     "123.4567890\r\n"
     "1234.567890\r\n"
     "12345.67890\r\n"
     "123456.7890\r\n"
     "1234567.890\r\n"
     "12345678.90\r\n"
     "123456789.0\r\n"
     "1234567890.\r\n"
     "The quick brown fox jumps over the lazy dog.\r\n"
     "The slick brown fox laughs at the dozy dog.\r\n"},
    {"textplay2",
     "One,two,three,four\r\n"
     "    12\r\n"},
    {"textplay3", "A yellow duck is (some say) the ideal bath companion\r\n"},
    {"daynames",
     "Friday\r\n"
     "Thursday\r\n"
     "Wedsday\r\n"
     "Tuesday\r\n"
     "Monday\r\n"},
};

class StringSample : public testing::TestWithParam<Sample> {};

TEST_P(StringSample, WritesItsLinesToAPipeAndAFile) {
  for (test::Output where : {test::Output::Pipe, test::Output::File}) {
    test::ProcessOptions options;
    options.standardOutput = where;
    test::ProcessResult r = test::RunProcess({test::BinPath(GetParam().name)}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.output, GetParam().output);
    EXPECT_EQ(r.error, "");
  }
}

TEST_P(StringSample, WritesItsLinesToATerminal) {
  test::TerminalResult r = test::RunInTerminal({test::BinPath(GetParam().name)}, "", "");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(Samples, StringSample, testing::ValuesIn(kSamples),
                         [](const testing::TestParamInfo<Sample>& info) {
                           // googletest builds the test's name from this, so program names must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(info.param.name);
                         });

// textplay1 compiled to C against the public interface prints the bytes of
// its C++ twin, to a pipe and to a terminal.
TEST(CInterfaceSample, Textplay1InCPrintsTheBytesOfItsCppTwin) {
  test::ProcessResult cpp = test::RunProcess({test::BinPath("textplay1")});
  test::ProcessResult c = test::RunProcess({test::BinPath("textplay1_c")});
  EXPECT_EQ(c.exitCode, 0);
  EXPECT_EQ(c.error, "");
  EXPECT_EQ(c.output, kSamples[0].output);
  // Compares the two programs directly, so a C++ twin that strays from the table fails here as
  // well.
  EXPECT_EQ(c.output, cpp.output);
  test::TerminalResult screen = test::RunInTerminal({test::BinPath("textplay1_c")}, "", "");
  EXPECT_EQ(screen.screen, kSamples[0].output);
}

}  // namespace
