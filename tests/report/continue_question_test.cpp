// Whether the report asks "Do you wish to continue? " is decided from the
// standard handles themselves: only when handles 0, 1 and 2 are all the
// terminal.  A handle redirected to a file, a pipe or another device, or
// closed, ends the program after the report, whatever the program opened.
// The probe's division by zero (IllegalValue, severity 0) is reported in a
// terminal, through a shell that redirects a handle and becomes the probe.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/probe.h"
#include "support/process.h"

namespace {

const std::string kQuestion = "Do you wish to continue? ";
const std::string kKindLine = "ExcepKind: Language - Numeric - IllegalValue\r\n";

struct HandleCase {
  const char* name;
  std::string command;  // the shell's, with "$0" "$@" the probe and FILE a file of the case's own
  bool asked;
  bool reportShown;  // standard error is the terminal
};

void PrintTo(const HandleCase& c, std::ostream* os) { *os << c.name; }

class ContinueQuestion : public testing::TestWithParam<HandleCase> {
 protected:
  void SetUp() override {
    char name[] = "/tmp/kzrt-question-XXXXXX";
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "1\n", 2), 2);
    close(fd);
    file_ = name;
  }
  void TearDown() override { unlink(file_.c_str()); }
  std::string file_;
};

TEST_P(ContinueQuestion, IsAskedOnlyWhenTheStandardHandlesAreTheTerminal) {
  const HandleCase& c = GetParam();
  std::string command = c.command;
  if (size_t at = command.find("FILE"); at != std::string::npos) command.replace(at, 4, file_);
  std::vector<std::string> argv = test::ProbeInShell({"fault", "divzero"}, command);
  test::TerminalOptions options;
  options.timeoutSeconds = 15;
  if (c.asked) {
    options.waitFor = kQuestion;
    options.steps = test::PressKeys({"n"});
  }
  test::TerminalResult r = test::RunInTerminal(argv, options);
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, rt::ExcepIllegalValue) << r.screen;
  EXPECT_EQ(r.screen.find(kQuestion) != std::string::npos, c.asked) << r.screen;
  EXPECT_EQ(r.screen.find(kKindLine) != std::string::npos, c.reportShown) << r.screen;
  EXPECT_TRUE(r.settingsRestored);
}

INSTANTIATE_TEST_SUITE_P(
    StandardHandles, ContinueQuestion,
    testing::Values(HandleCase{"AllOnTheTerminal", "exec \"$0\" \"$@\"", true, true},
                    HandleCase{"InputFromAFile", "exec \"$0\" \"$@\" < FILE", false, true},
                    HandleCase{"InputFromThePipe", "printf '' | \"$0\" \"$@\"", false, true},
                    HandleCase{"InputFromTheNullDevice", "exec \"$0\" \"$@\" < /dev/null", false, true},
                    HandleCase{"InputClosed", "exec \"$0\" \"$@\" <&-", false, true},
                    HandleCase{"OutputToAFile", "exec \"$0\" \"$@\" > FILE", false, true},
                    HandleCase{"OutputToTheNullDevice", "exec \"$0\" \"$@\" > /dev/null", false, true},
                    HandleCase{"OutputToAnotherDevice", "exec \"$0\" \"$@\" > /dev/zero", false, true},
                    HandleCase{"ErrorToTheNullDevice", "exec \"$0\" \"$@\" 2> /dev/null", false, false}),
    [](const testing::TestParamInfo<HandleCase>& info) { return info.param.name; });

}  // namespace
