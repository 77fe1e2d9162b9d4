#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/process.h"

namespace {

const std::string kPrompt = "Do you wish to continue? ";

std::vector<std::string> Ask(const std::vector<std::string>& arguments = {}) {
  std::vector<std::string> argv = {test::BinPath("ask")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

// Each key is typed in one write while the program reads in raw mode.
struct KeysCase {
  const char* name;
  std::vector<std::string> arguments;
  std::vector<std::string> keys;
  std::string echo;    // what follows the prompt
  const char* answer;  // printed by the program, or "" when it ended
};

void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.name; }

class AskTest : public testing::TestWithParam<KeysCase> {};

TEST_P(AskTest, AnswersFromTheKeys) {
  const KeysCase& c = GetParam();
  test::TerminalOptions options;
  options.waitFor = kPrompt;
  options.steps = test::PressKeys(c.keys);
  test::TerminalResult r = test::RunInTerminal(Ask(c.arguments), options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, kPrompt + c.echo + c.answer);
  EXPECT_TRUE(r.settingsRestored);
  EXPECT_TRUE(r.rawWhenAwaited);
}

const std::string kLongNumber(30, '9');

INSTANTIATE_TEST_SUITE_P(
    Keys, AskTest,
    testing::Values(
        KeysCase{"Yes", {}, {"y"}, "y\r\n", "yes\r\n"}, KeysCase{"UpperYes", {}, {"Y"}, "Y\r\n", "yes\r\n"},
        KeysCase{"No", {}, {"n"}, "n\r\n", "no\r\n"}, KeysCase{"UpperNo", {}, {"N"}, "N\r\n", "no\r\n"},
        KeysCase{"OtherKeysAreIgnored", {}, {"x", "7", " ", "y"}, "y\r\n", "yes\r\n"},
        // An extended key comes as two keys, the character 0 and then its
        // scan code, which is the key read and dropped after it: the key
        // typed next decides.
        KeysCase{"ExtendedKeyThenYes", {}, {"\x1b[A", "y"}, "y\r\n", "yes\r\n"},
        KeysCase{"FunctionKeyThenNo", {}, {"\x1bOP", "n"}, "n\r\n", "no\r\n"},
        KeysCase{"ExtendedKeysInARow", {}, {"\x1b[5~", "\x1b[B", "\x1b[2~", "y"}, "y\r\n", "yes\r\n"},
        // Ctrl-Space (the character 0) is an extended key too.
        KeysCase{"CtrlSpaceThenYes", {}, {std::string(1, '\0'), "y"}, "y\r\n", "yes\r\n"},
        // A lone escape is a key of its own, also when the next key follows
        // at once; an escape right before a cursor key leaves the cursor key
        // whole.
        KeysCase{"LoneEscape", {}, {"\x1b", "y"}, "y\r\n", "yes\r\n"},
        KeysCase{"EscapeThenCursorKey", {}, {"\x1b", "\x1b[B", "n"}, "n\r\n", "no\r\n"},
        // Parameters too large for any key, or too long for the reader's
        // buffer: one unknown extended key, taken whole.
        KeysCase{"HugeNumericParameter", {}, {"\x1b[99999999999999~", "x", "y"}, "y\r\n", "yes\r\n"},
        KeysCase{"SequenceLongerThanTheBuffer", {}, {"\x1b[" + kLongNumber + "~", "n"}, "n\r\n", "no\r\n"},
        KeysCase{"CtrlCEndsTheProgram", {}, {"\x03"}, "\x03\r\n", ""},
        // The three-way answer returns on Ctrl-C instead of ending the program.
        KeysCase{"AnswerYes", {"answer"}, {"x", "y"}, "y\r\n", "yes\r\n"},
        KeysCase{"AnswerNo", {"answer"}, {"N"}, "N\r\n", "no\r\n"},
        KeysCase{"AnswerCtrlCAborts", {"answer"}, {"\x03"}, "\x03\r\n", "abort\r\n"}),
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

// With a terminal to read from, standard error on a device that is not a
// terminal still answers no at once.
TEST(Ask, StandardErrorOnAnotherDeviceAnswersNoWithoutWaiting) {
  for (test::Output where :
       {test::Output::Null, test::Output::CharDevice, test::Output::FullDevice, test::Output::RandomDevice}) {
    test::TerminalOptions options;
    options.standardError = where;
    options.timeoutSeconds = 10;
    test::TerminalResult r = test::RunInTerminal(Ask(), options);
    EXPECT_EQ(r.exitCode, 0) << static_cast<int>(where);
    EXPECT_EQ(r.screen, "no\r\n") << static_cast<int>(where);
  }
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

// Every signal whose default action ends the process ends it as it would
// have, with the terminal restored first; the fault signals too, which the
// fault handler takes when another process sends them.
TEST(Ask, TerminalIsRestoredWhenASignalEndsTheRead) {
  std::vector<int> signals = {SIGHUP,  SIGINT,    SIGQUIT, SIGILL,  SIGABRT, SIGUSR1, SIGUSR2,
                              SIGALRM, SIGTERM,   SIGSTKFLT, SIGXCPU, SIGVTALRM, SIGPROF, SIGIO,
                              SIGPWR,  SIGSYS,    SIGSEGV, SIGBUS,  SIGFPE,  SIGTRAP,
                              SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  // The emulator of a cross build keeps the last real-time signal for itself,
  // and a SIGILL sent to its program ends it at times (about 1 run in 10 here)
  // with SIGSEGV before the program's handler runs; the native targets
  // cover SIGILL.
  if (!test::Emulated({}).empty()) {
    signals.pop_back();
    signals.erase(std::find(signals.begin(), signals.end(), SIGILL));
  }
  for (int signal : signals) {
    test::TerminalOptions options;
    options.waitFor = kPrompt;
    options.steps = {test::AwaitRawMode(), test::SendSignal(signal)};
    options.timeoutSeconds = 10;
    test::TerminalResult r = test::RunInTerminal(Ask(), options);
    EXPECT_EQ(r.signal, signal) << signal;
    EXPECT_TRUE(r.settingsRestored) << signal;
    EXPECT_TRUE(r.rawWhenAwaited) << signal;
  }
}

// A real fault while the question reads (in another thread, which no handler
// covers) ends the program with the fault's signal, the terminal restored
// first as for a signal sent from outside.
TEST(Ask, TerminalIsRestoredWhenARealFaultEndsTheProgramDuringTheRead) {
  test::TerminalOptions options;
  options.waitFor = kPrompt;
  options.steps = {test::AwaitRawMode()};
  options.timeoutSeconds = 10;
  test::TerminalResult r = test::RunInTerminal(Ask({"fault"}), options);
  EXPECT_EQ(r.signal, SIGSEGV);
  EXPECT_TRUE(r.settingsRestored);
  EXPECT_TRUE(r.rawWhenAwaited);
}

// The runtime ignores these from start-up on; the prompt leaves them so.
TEST(Ask, IgnoredSignalsStayIgnored) {
  for (int signal : {SIGPIPE, SIGXFSZ}) {
    test::TerminalOptions options;
    options.waitFor = kPrompt;
    options.steps = {test::AwaitRawMode(), test::SendSignal(signal), test::AwaitRawMode(), test::Type("y")};
    options.timeoutSeconds = 10;
    test::TerminalResult r = test::RunInTerminal(Ask(), options);
    EXPECT_EQ(r.exitCode, 0) << signal;
    EXPECT_EQ(r.screen, kPrompt + "y\r\nyes\r\n") << signal;
  }
}

// Job control at the prompt: the program really stops, with the terminal
// restored, and once continued in the foreground it reads raw again.
struct JobCase {
  const char* name;
  bool startInBackground;
  std::vector<test::TerminalStep> steps;  // before the answer is typed
  int stops;
  bool restoredWhenStopped;
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class AskJobTest : public testing::TestWithParam<JobCase> {};

TEST_P(AskJobTest, StopsAndGoesOnReading) {
  const JobCase& c = GetParam();
  test::TerminalOptions options;
  options.asJob = true;
  options.startInBackground = c.startInBackground;
  options.waitFor = kPrompt;
  options.steps = c.steps;
  for (const test::TerminalStep& step : test::PressKeys({"y"})) options.steps.push_back(step);
  options.timeoutSeconds = 15;
  test::TerminalResult r = test::RunInTerminal(Ask(), options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, kPrompt + "y\r\nyes\r\n");
  EXPECT_EQ(r.stops, c.stops);
  if (c.restoredWhenStopped) {
    EXPECT_TRUE(r.restoredWhenStopped);
  }
  EXPECT_TRUE(r.rawWhenAwaited);
  EXPECT_TRUE(r.settingsRestored);
}

using test::AwaitRawMode;
using test::AwaitStop;
using test::Background;
using test::Foreground;
using test::LineMode;
using test::SendSignal;

INSTANTIATE_TEST_SUITE_P(
    Jobs, AskJobTest,
    testing::Values(
        JobCase{"Suspended", false, {AwaitRawMode(), SendSignal(SIGTSTP), AwaitStop(), Foreground()}, 1, true},
        JobCase{"StoppedForTerminalInput", false, {AwaitRawMode(), SendSignal(SIGTTIN), AwaitStop(), Foreground()},
                1, true},
        JobCase{"StoppedForTerminalOutput", false,
                {AwaitRawMode(), SendSignal(SIGTTOU), AwaitStop(), Foreground()}, 1, true},
        // Continued in the background it stops again when it takes the
        // terminal, until it is brought to the foreground.
        JobCase{"SuspendedThenContinuedInTheBackground", false,
                {AwaitRawMode(), SendSignal(SIGTSTP), AwaitStop(), Background(), AwaitStop(), Foreground()}, 2, true},
        JobCase{"StartedInTheBackground", true, {AwaitStop(), Foreground()}, 1, true},
        // A stop that cannot be caught leaves the terminal raw; the shell sets
        // it back to line mode, and on continuing the reader takes it again.
        JobCase{"StoppedUnconditionally", false,
                {AwaitRawMode(), SendSignal(SIGSTOP), AwaitStop(), LineMode(), Foreground()}, 1, false},
        // Continued with the raw settings as the reader left them: they are
        // still the ones it restores from at the end.
        JobCase{"StoppedUnconditionallyAndContinuedAsItWas", false,
                {AwaitRawMode(), SendSignal(SIGSTOP), AwaitStop(), Foreground()}, 1, false},
        JobCase{"SuspendedWhileTheShellEditsLines", false,
                {AwaitRawMode(), SendSignal(SIGTSTP), AwaitStop(), LineMode(), Foreground()}, 1, true}),
    [](const testing::TestParamInfo<JobCase>& info) { return info.param.name; });

// A failure of the terminal's opening, of any of its settings calls or of a
// read answers no on a line of its own and leaves the terminal restored.
// Every failing call of the terminal's services, the restore after the
// deciding key included, answers no; so does a read that fails after an
// extended key, which echoes nothing of that key.
// The screen without the echoes of keys that the program never read: once
// a failed read has restored the terminal, a key still being typed is
// echoed by the terminal itself, before or after the answer, as the two
// processes happen to run.
std::string WithoutLateEchoes(const std::string& screen, const std::vector<std::string>& keys) {
  if (screen.compare(0, kPrompt.size(), kPrompt) != 0) return screen;
  std::string rest = screen.substr(kPrompt.size());
  for (const std::string& key : keys) {
    std::string echo;  // a control character echoes as ^X
    for (char c : key) {
      if (static_cast<unsigned char>(c) < 0x20) {
        echo += '^';
        c = static_cast<char>(c + 0x40);
      }
      echo += c;
    }
    for (size_t at = rest.find(echo); at != std::string::npos; at = rest.find(echo)) rest.erase(at, echo.size());
  }
  return kPrompt + rest;
}

TEST(Ask, AFailedTerminalServiceAnswersNoAndRestoresTheTerminal) {
  const std::vector<std::string> typed[] = {{"y"}, {"\x1b[A", "y"}};
  for (const std::vector<std::string>& keys : typed) {
    for (const char* service : {"open", "settings", "read"}) {
      int failures = 0;
      for (int skip = 0; skip < 8; ++skip) {
        test::TerminalOptions options;
        options.waitFor = kPrompt;
        options.steps = test::PressKeys(keys);
        options.timeoutSeconds = 10;
        test::TerminalResult r = test::RunInTerminal(Ask({"fail", service, std::to_string(skip)}), options);
        std::string where = std::string(service) + " " + std::to_string(skip) + " after " +
                            std::to_string(keys.size()) + " keys";
        EXPECT_EQ(r.exitCode, 0) << where;
        EXPECT_TRUE(r.settingsRestored) << where;
        if (r.screen == kPrompt + "y\r\nyes\r\nunused\r\n") break;  // the failing call was not reached
        EXPECT_EQ(WithoutLateEchoes(r.screen, keys), kPrompt + "\r\nno\r\n") << where << "\n" << r.screen;
        ++failures;
      }
      EXPECT_GT(failures, 0) << service;
      EXPECT_LT(failures, 8) << service;
    }
  }
}

// The terminal gives no more keys while one is awaited: the answer is no,
// at once.  A terminal whose master is closed (its window closed, under
// nohup) reads the end of its data; a job in the background that ignores
// SIGTTIN is refused its reads (EIO) for as long as it stays there.
struct NoMoreKeysCase {
  const char* name;
  bool inBackground;
  std::vector<int> ignoredSignals;
  std::vector<test::TerminalStep> steps;
};

void PrintTo(const NoMoreKeysCase& c, std::ostream* os) { *os << c.name; }

class AskNoMoreKeysTest : public testing::TestWithParam<NoMoreKeysCase> {};

TEST_P(AskNoMoreKeysTest, AnswersNo) {
  const NoMoreKeysCase& c = GetParam();
  test::TerminalOptions options;
  options.asJob = c.inBackground;
  options.startInBackground = c.inBackground;
  options.ignoredSignals = c.ignoredSignals;
  options.standardOutput = test::Output::File;
  options.waitFor = kPrompt;
  options.steps = c.steps;
  options.timeoutSeconds = 10;
  test::TerminalResult r = test::RunInTerminal(Ask(), options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "no\r\n");
  EXPECT_TRUE(r.rawWhenAwaited);
  if (c.inBackground) {
    EXPECT_EQ(r.screen, kPrompt + "\r\n");
    EXPECT_TRUE(r.settingsRestored);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, AskNoMoreKeysTest,
    testing::Values(
        NoMoreKeysCase{"HungUp", false, {SIGHUP}, {AwaitRawMode(), test::HangUp()}},
        NoMoreKeysCase{"ReadRefusedInTheBackground", true, {SIGTTIN, SIGTTOU},
                       {AwaitRawMode(), test::Type("y")}}),
    [](const testing::TestParamInfo<NoMoreKeysCase>& info) { return info.param.name; });

// The reader catches signals only while a key is read: afterwards every
// signal has its disposition back.
TEST(Ask, SignalDispositionsAreAsBeforeOnceTheAnswerIsRead) {
  test::TerminalOptions options;
  options.waitFor = kPrompt;
  options.steps = test::PressKeys({"y"});
  options.timeoutSeconds = 10;
  test::TerminalResult r = test::RunInTerminal(Ask({"dispositions"}), options);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.screen, kPrompt + "y\r\nyes\r\ndispositions as before\r\n");
}

}  // namespace
