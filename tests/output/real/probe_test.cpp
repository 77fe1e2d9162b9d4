// rtprobe real: values from the standard input, one result line each,
// through the standard output's write path.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/probe.h"

namespace {

using test::ProbeCase;

class RealProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(RealProbe, PrintsOneLinePerValue) {
  const ProbeCase& c = GetParam();
  std::vector<std::string> arguments = {"real"};
  arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
  EXPECT_EQ(test::ProbeOutput(arguments, c.input), c.output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RealProbe,
    testing::Values(
        ProbeCase{"Float",
                  {"float", "14"},
                  "2.5\n-0.001234\n0.0\n-0.0\n0x0000000000000001\n",
                  "[ 2.500000E+000]\r\n[-1.234000E-003]\r\n[ 0.000000E+000]\r\n[ 0.000000E+000]\r\n"
                  "[ 5.000000E-324]\r\n"},
        ProbeCase{"FloatNarrow", {"float", "5"}, "9.9999999\n0x7FF8000000000000\n", "[ 1.0E+001]\r\n[?????????]\r\n"},
        ProbeCase{"Fixed", {"fixed", "8", "2"}, "3.14159\n-0.5\n", "[    3.14]\r\n[   -0.50]\r\n"},
        ProbeCase{"FixedWidthZero",
                  {"fixed", "0", "0"},
                  "0.5\n99.5\n1e20\n0xFFF0000000000000\n",
                  "[1.]\r\n[100.]\r\n[100000000000000000000.]\r\n[?]\r\n"},
        // Blank lines are passed over; CR LF, blanks around a value and a
        // last line without its end are accepted; what is not a value is said.
        ProbeCase{"LinesAndNonValues",
                  {"fixed", "0", "3"},
                  "\n  0.05 \r\n\r\n1,5\n0x123\n.5e1\n-.25\n1e\n7",
                  "[0.050]\r\ninvalid 1,5\r\ninvalid 0x123\r\n[5.000]\r\n[-0.250]\r\ninvalid 1e\r\n[7.000]\r\n"},
        // A line longer than the reader takes is no value, though its
        // first 400 characters would be one.
        ProbeCase{"TooLongLine",
                  {"fixed", "0", "1"},
                  std::string(401, '1') + "\n2\n",
                  "invalid " + std::string(400, '1') + "\r\n[2.0]\r\n"},
        ProbeCase{"LongResult",
                  {"fixed", "2000", "1"},
                  "1.5\n",
                  "[" + std::string(1997, ' ') + "1.5]\r\n"}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST(RealProbe, WrongArgumentsGiveTheUsage) {
  test::ExpectUsage({{"real"}, {"real", "float"}, {"real", "fixed", "3"}, {"real", "sci", "3"}},
                    "usage: rtprobe real float WIDTH | rtprobe real fixed WIDTH FD\r\n");
}

TEST(RealProbe, AWidthThatIsNotANumberIsAnError) {
  test::ProcessResult r = test::RunProbe({"real", "fixed", "8", "two"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output, "error: not a 32-bit number: two\r\n");
}

}  // namespace
