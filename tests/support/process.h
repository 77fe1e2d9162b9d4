// Running a built program as a process and collecting what it did.
#pragma once

#include <string>
#include <vector>

namespace test {

// Where a standard handle goes: a pipe read by the test, a temporary file,
// /dev/null, /dev/zero (a character device that is neither a terminal nor
// the null device), /dev/full (a device on which every write fails),
// /dev/urandom (another such device) or a pipe whose reading end is already
// closed.
enum class Output { Pipe, File, Null, CharDevice, FullDevice, RandomDevice, ClosedPipe };

struct ProcessOptions {
  std::string input;               // written to standard input (a pipe)
  Output standardOutput = Output::Pipe;
  Output standardError = Output::Pipe;
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  int timeoutSeconds = 60;
};

struct ProcessResult {
  int exitCode = -1;     // the exit status, or -1 when ended by a signal
  int signal = 0;        // the signal that ended it, or 0
  std::string output;    // standard output (from the pipe or the file)
  std::string error;     // standard error
};

// The path of a program in the build's bin directory.
std::string BinPath(const std::string& name);

// The command that runs `argv` on the target: the emulator's (the build's
// KZRT_TEST_EMULATOR) in front of it in a cross build when argv[0] is a
// program for the target, `argv` itself otherwise (a native build, a tool
// of the host).  Every program a test starts goes through it.
std::vector<std::string> Emulated(const std::vector<std::string>& argv);

// The debugger that can run `program` instruction by instruction; empty when
// none is installed or the program runs under an emulator.
std::string DebuggerFor(const std::vector<std::string>& program);

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Programs run in a session of their own, without a controlling terminal,
// unless RunInTerminal gives them one.

// Runs the program under a pseudo-terminal as its controlling terminal and
// standard input, output and error.  Once `waitFor` appears in the output
// (or at once when it is empty), `keys` are typed one byte at a time, 20 ms
// apart (after `waitFor`, once the program reads raw or a second has
// passed), then the `steps` run in order; then, when `signalAfterKeys` is
// not 0, that signal is sent to the program.

// One step of what the test does at the terminal.
struct TerminalStep {
  enum class Kind : unsigned char {
    AwaitRawMode,  // until the program reads with echo and line editing off (or ends)
    Type,          // `keys` in one write
    Signal,        // `signal` to the program
    AwaitStop,     // until the program has stopped (or ends)
    LineMode,      // the terminal back in line mode with echo, as a shell sets it for itself
    Foreground,    // a job: the shell makes it the foreground job and continues it
    Background,    // a job: the shell continues it in the background
    HangUp,        // the terminal's master closed, as when its window closes: the terminal hangs up
  };
  Kind kind;
  std::string keys;
  int signal = 0;
};
TerminalStep AwaitRawMode();
TerminalStep Type(const std::string& keys);
TerminalStep SendSignal(int signal);
TerminalStep AwaitStop();
TerminalStep LineMode();
TerminalStep Foreground();
TerminalStep Background();
TerminalStep HangUp();
// Each key typed in one write once the program reads the terminal in raw
// mode, so that no key is split or arrives while the terminal edits lines.
std::vector<TerminalStep> PressKeys(const std::vector<std::string>& keys);

struct TerminalOptions {
  std::string waitFor;
  std::string keys;
  std::vector<TerminalStep> steps;
  int signalAfterKeys = 0;
  // The program runs as a job of a small job-control shell on the terminal,
  // in a process group of its own, which the terminal's job control can stop;
  // it starts in the foreground unless `startInBackground`.  When it stops,
  // the shell takes the terminal back and waits for Foreground or Background.
  bool asJob = false;
  bool startInBackground = false;
  // Signals the program starts with ignored, as a program started by nohup
  // starts with SIGHUP ignored.
  std::vector<int> ignoredSignals;
  Output standardOutput = Output::Pipe;  // Pipe here means the terminal
  Output standardError = Output::Pipe;   // Pipe here means the terminal
  int timeoutSeconds = 30;
};
struct TerminalResult {
  int exitCode = -1;
  int signal = 0;
  std::string screen;      // everything written to the terminal
  std::string output;      // standard output when it is a file
  bool settingsRestored;   // echo and line editing are on again at the end
  int stops = 0;           // the times AwaitStop saw the program stopped
  bool restoredWhenStopped = true;  // echo and line editing were on at each of them
  bool rawWhenAwaited = true;       // each AwaitRawMode found raw mode before the program ended
};
TerminalResult RunInTerminal(const std::vector<std::string>& argv, const TerminalOptions& options);
inline TerminalResult RunInTerminal(const std::vector<std::string>& argv, const std::string& waitFor,
                                    const std::string& keys, int timeoutSeconds = 30) {
  TerminalOptions options;
  options.waitFor = waitFor;
  options.keys = keys;
  options.timeoutSeconds = timeoutSeconds;
  return RunInTerminal(argv, options);
}

}  // namespace test
