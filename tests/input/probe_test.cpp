// rtprobe read and rtprobe read N on input from a pipe.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/probe.h"
#include "support/report_text.h"

namespace {

using test::ProbeCase;

// The instantiated suite is registered as Cases/ReadProbe, so the plain TESTs below can use the
// name ReadProbe without this fixture.
class ReadProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(ReadProbe, PrintsOneTokenALine) {
  const ProbeCase& c = GetParam();
  EXPECT_EQ(test::ProbeOutput(c.arguments, c.input), c.output);
}

// Input without a final line end still gives eol before eof, but empty input gives eof alone.
// Ctrl-Z ends the input, so the b after it is not printed; the literal is split there because b
// would otherwise be read as another hex digit. The length 2 keeps the NUL byte. With N = 3, abcde
// gives [abc] and [de]; with N = 1, ab gives no empty piece before eol.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadProbe,
    testing::Values(
        ProbeCase{"Characters", {"read"}, "ab", "97\r\n98\r\neol\r\neof\r\n"},
        ProbeCase{"Lines", {"read"}, "a\r\nb\n\n", "97\r\neol\r\n98\r\neol\r\neol\r\neof\r\n"},
        ProbeCase{"Empty", {"read"}, "", "eof\r\n"},
        ProbeCase{"CtrlZ", {"read"}, "a\x1a" "b\r\n", "97\r\neol\r\neof\r\n"},
        ProbeCase{"HighAndNulBytes", {"read"}, std::string("\xff\0", 2), "255\r\n0\r\neol\r\neof\r\n"},
        ProbeCase{"Pieces", {"read", "3"}, "abcde\r\nxy", "[abc]\r\n[de]\r\neol\r\n[xy]\r\neol\r\neof\r\n"},
        ProbeCase{"PiecesOfOne", {"read", "1"}, "ab\n\n", "[a]\r\n[b]\r\neol\r\neol\r\neof\r\n"},
        ProbeCase{"PiecesEmpty", {"read", "5"}, "", "eof\r\n"},
        ProbeCase{"LongPiece", {"read", "4096"}, std::string(3000, 'z') + "\n",
                  "[" + std::string(3000, 'z') + "]\r\neol\r\neof\r\n"}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

// 0 and 4097 lie just outside the accepted range.
TEST(ReadProbe, WrongArgumentsGiveTheUsage) {
  test::ExpectUsage({{"read", "0"}, {"read", "x"}, {"read", "4097"}, {"read", "1", "2"}},
                    "usage: rtprobe read [N], 1 <= N <= 4096\r\n");
}

// A failed read is reported on standard error; the probe stops.
TEST(ReadProbe, AFailedReadIsReported) {
  // The probe's standard input is the write end of a pipe: reading it fails.
  test::ProcessResult r = test::RunProbeRedirected({"read"}, "0<&1 1>/dev/null");
  // The redirections apply left to right, so descriptor 0 takes the pipe before 1 moves to
  // /dev/null.
  EXPECT_EQ(r.exitCode, rt::ExcepOSFailure);
  EXPECT_NE(r.error.find("ExcepKind: System - OSFailure"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("Qualifier: OSRead"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("Info string: StandardInput"), std::string::npos) << r.error;
}

}  // namespace
