// The probe's own reads and writes of the standard handles (the input of
// `heap` and `real`, the output of `heap`): a failed one ends the probe with
// a line on standard error and the code of a failed read or write, never
// as a success.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/probe.h"
#include "support/process.h"

namespace {

struct TransferCase {
  const char* name;
  std::vector<std::string> arguments;
  const char* redirection;  // for the shell that becomes the probe
  std::string input;        // on the standard input's pipe
  int exitCode;
  std::string error;
  std::string output;
};

void PrintTo(const TransferCase& c, std::ostream* os) { *os << c.name; }

class ProbeTransfers : public testing::TestWithParam<TransferCase> {};

TEST_P(ProbeTransfers, AFailureEndsWithALineAndACode) {
  const TransferCase& c = GetParam();
  test::ProcessOptions options;
  options.input = c.input;
  options.timeoutSeconds = 10;
  test::ProcessResult r = test::RunProbeRedirected(c.arguments, c.redirection, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, c.exitCode);
  EXPECT_EQ(r.error, c.error);
  EXPECT_EQ(r.output, c.output);
}

const std::string kReadFailed = "rtprobe: reading standard input failed, error ";
const std::string kWriteFailed = "rtprobe: writing standard output failed, error ";

INSTANTIATE_TEST_SUITE_P(
    Handles, ProbeTransfers,
    testing::Values(
        // Error 30: a read fault (a directory); 6: an invalid handle; 112: a full disk.
        TransferCase{"RealFromADirectory", {"real", "float", "12"}, "< /", "", rt::ExcepOSFailure,
                     kReadFailed + "30\r\n", ""},
        TransferCase{"RealFixedFromAClosedInput", {"real", "fixed", "10", "3"}, "<&-", "", rt::ExcepOSFailure,
                     kReadFailed + "6\r\n", ""},
        TransferCase{"HeapFromAClosedInput", {"heap"}, "<&-", "", rt::ExcepOSFailure, kReadFailed + "6\r\n", ""},
        TransferCase{"HeapFromADirectory", {"heap"}, "< /", "", rt::ExcepOSFailure, kReadFailed + "30\r\n", ""},
        TransferCase{"HeapToAClosedOutput", {"heap"}, ">&-", "freebytes\n", rt::ExcepOSFailure,
                     kWriteFailed + "6\r\n", ""},
        TransferCase{"HeapToAFullDevice", {"heap"}, "> /dev/full", "freebytes\nfreebytes\n", rt::ExcepOSFailure,
                     kWriteFailed + "112\r\n", ""},
        // The lines before a failed read are written; the clean runs end with 0.
        TransferCase{"RealLinesBeforeTheEnd", {"real", "float", "12"}, "", "2.5\n", 0, "", "[ 2.5000E+000]\r\n"},
        TransferCase{"HeapToThePipe", {"heap"}, "", "alloc 16\n", 0, "", "0:20\r\n"}),
    [](const testing::TestParamInfo<TransferCase>& info) { return info.param.name; });

}  // namespace
