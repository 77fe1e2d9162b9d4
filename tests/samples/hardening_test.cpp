// Every sample and the probe end cleanly whatever their standard output is:
// no hang, no death by a signal, and a report exactly where one is due.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "files/file_record.h"
#include "support/probe.h"
#include "support/process.h"

namespace {

const std::vector<std::vector<std::string>> kPrograms = {
    {"guardprog"}, {"prefill1"}, {"prefill2"}, {"textplay1"}, {"textplay2"},
    {"textplay3"}, {"daynames"}, {"rtprobe", "int", "3", "1", "2", "3"}};

struct Setting {
  const char* name;
  test::Output output;
  bool reportDue;  // a failed write is reported on a device as on a pipe (only the console drops it)
};

class HardeningTest : public testing::TestWithParam<Setting> {};

TEST_P(HardeningTest, EndsCleanly) {
  const Setting& setting = GetParam();
  for (std::vector<std::string> args : kPrograms) {
    args[0] = test::BinPath(args[0]);
    test::ProcessOptions options;
    options.standardOutput = setting.output;
    options.timeoutSeconds = 20;
    test::ProcessResult r = test::RunProcess(args, options);
    EXPECT_EQ(r.signal, 0) << args[0];
    // Exactly one report of the failed write, and the exit code says so.
    const std::string kReport = "\r\nException detected at\r\n";
    std::string::size_type first = r.error.find(kReport);
    EXPECT_EQ(first != std::string::npos, setting.reportDue) << args[0] << "\n" << r.error;
    if (first != std::string::npos) {
      EXPECT_EQ(r.error.find(kReport, first + 1), std::string::npos) << args[0] << "\n" << r.error;
    }
    EXPECT_EQ(r.exitCode, setting.reportDue ? rt::ExcepOSFailure : 0) << args[0];
    bool reported = r.error.find("ExcepKind: System - OSFailure\r\n  Info string: StandardOutput\r\n") !=
                    std::string::npos;
    EXPECT_EQ(reported, setting.reportDue) << args[0] << "\n" << r.error;
  }
}

INSTANTIATE_TEST_SUITE_P(StandardOutput, HardeningTest,
                         testing::Values(Setting{"ClosedPipe", test::Output::ClosedPipe, true},
                                         Setting{"FullDevice", test::Output::FullDevice, true},
                                         Setting{"File", test::Output::File, false}),
                         [](const testing::TestParamInfo<Setting>& info) { return info.param.name; });

}  // namespace

namespace {

// The samples under valgrind's memory checker (in the optimised build), linked
// dynamically: in a static program valgrind takes libc's own thread-local
// block for uninitialised memory.  prefill1 and prefill2 are left out:
// valgrind does not implement the x87 packed-decimal store that the real
// output uses.
TEST(Hardening, SamplesAreCleanUnderValgrind) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the samples of a sanitizer build do not run under valgrind";
#endif
  if (system("command -v valgrind >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is not installed";
  if (KZRT_CROSS_BUILD) GTEST_SKIP() << "valgrind checks the host's programs only";
  for (const char* sample : {"guardprog", "textplay1", "textplay2", "textplay3", "daynames"}) {
    test::ProcessOptions options;
    options.timeoutSeconds = 120;
    test::ProcessResult r =
        test::RunProcess({"/usr/bin/valgrind", "-q", "--error-exitcode=9", test::BinPath(std::string("dynamic_") + sample)}, options);
    EXPECT_EQ(r.exitCode, 0) << sample << "\n" << r.error;
    EXPECT_EQ(r.error, "") << sample;
  }
}

}  // namespace

namespace {

// Past the file-size limit a write fails (the signal the system sends then is
// ignored): the failure is reported once, what fitted is kept, and the exit
// code names the failure.
TEST(Hardening, TheFileSizeLimitIsAFailedWrite) {
  std::vector<std::string> arguments = {"int", "9"};
  for (int i = 0; i < 300; ++i) arguments.push_back(std::to_string(i));
  test::ProcessOptions options;
  options.standardOutput = test::Output::File;
  test::ProcessResult r = test::RunProcess(test::ProbeInShell(arguments, "ulimit -f 1 && exec \"$0\" \"$@\""), options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepOSFailure);
  EXPECT_NE(r.error.find("ExcepKind: System - OSFailure\r\n  Info string: StandardOutput\r\n"), std::string::npos)
      << r.error;
  EXPECT_EQ(r.error.find("Exception detected at", r.error.find("Exception detected at") + 1), std::string::npos);
  // The limit's whole blocks were written, in 128-byte pieces.
  EXPECT_GT(r.output.size(), 0u);
  EXPECT_EQ(r.output.size() % rt::kTextBufferSize, 0u);
  EXPECT_EQ(r.output.rfind("[        0]\r\n[        1]\r\n", 0), 0u);
}

}  // namespace
