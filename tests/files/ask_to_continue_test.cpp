/*
 * Runs the ask program as a child process and checks the answer it prints, how it ends and whether
 * it puts the terminal's settings back. The keyed cases run it on a terminal and compare the whole
 * screen with the prompt, the echo and the answer in that order. The others send standard error
 * elsewhere, or leave no keyboard to read, and expect a plain no with exit code 0. The last test
 * ends the program with a signal while it is asking.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/process.h"

namespace {

const std::string kPrompt = "Do you wish to continue? ";

struct KeysCase {
  const char* name;
  std::string keys;
  std::string echo;    // what follows the prompt
  const char* answer;  // printed by the program, or "" when it ended
};

class AskTest : public testing::TestWithParam<KeysCase> {};

TEST_P(AskTest, AnswersFromTheKeys) {
  const KeysCase& c = GetParam();
  test::TerminalResult r = test::RunInTerminal({test::BinPath("ask")}, kPrompt, c.keys);
  EXPECT_EQ(r.exitCode, 0);
  // The comparison is exact, so a key that is ignored must not be echoed either: "x7 y" has to
  // leave the prompt, then "y" and "yes", with no trace of the x, the 7 or the blank.
  std::string expected = kPrompt + c.echo + c.answer;
  EXPECT_EQ(r.screen, expected);
  EXPECT_TRUE(r.settingsRestored);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, AskTest,
    testing::Values(KeysCase{"Yes", "y", "y\r\n", "yes\r\n"}, KeysCase{"UpperYes", "Y", "Y\r\n", "yes\r\n"},
                    KeysCase{"No", "n", "n\r\n", "no\r\n"}, KeysCase{"UpperNo", "N", "N\r\n", "no\r\n"},
                    KeysCase{"OtherKeysAreIgnored", "x7 y", "y\r\n", "yes\r\n"},
                    // The key after an extended key is discarded.
                    KeysCase{"ExtendedKeyThenYesThenNo", "\x1b[Ayn", "n\r\n", "no\r\n"},
                    KeysCase{"FunctionKey", "\x1bOPyy", "y\r\n", "yes\r\n"},
                    KeysCase{"CtrlCEndsTheProgram", "\x03", "\x03\r\n", ""}),
    [](const testing::TestParamInfo<KeysCase>& info) { return info.param.name; });

TEST(Ask, StandardErrorNotAConsoleAnswersNoWithoutAsking) {
  for (test::Output where : {test::Output::File, test::Output::Null, test::Output::Pipe}) {
    test::ProcessOptions options;
    options.standardError = where;
    test::ProcessResult r = test::RunProcess({test::BinPath("ask")}, options);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.output, "no\r\n");
    EXPECT_EQ(r.error, "");
  }
}

TEST(Ask, NullDeviceOnATerminalAnswersNoWithoutWaiting) {
  test::TerminalOptions options;
  options.standardError = test::Output::Null;
  options.timeoutSeconds = 10;
  test::TerminalResult r = test::RunInTerminal({test::BinPath("ask")}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, "no\r\n");
}

TEST(Ask, NoKeyboardAnswersNoInsteadOfAskingForever) {
  // Standard error is a character device, but there is no terminal to read.
  test::ProcessOptions options;
  options.standardError = test::Output::CharDevice;
  options.timeoutSeconds = 10;
  test::ProcessResult r = test::RunProcess({test::BinPath("ask")}, options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "no\r\n");
}

TEST(Ask, TerminalIsRestoredWhenASignalEndsTheRead) {
  for (int signal : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    test::TerminalOptions options;
    options.waitFor = kPrompt;
    options.signalAfterKeys = signal;
    test::TerminalResult r = test::RunInTerminal({test::BinPath("ask")}, options);
    // The program must die of the very signal it was sent; catching it, restoring the terminal and
    // then exiting normally would fail here.
    EXPECT_EQ(r.signal, signal);
    EXPECT_TRUE(r.settingsRestored) << signal;
  }
}

}  // namespace
