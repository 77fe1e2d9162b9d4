// Running a built program as a process and collecting what it did.
#pragma once

#include <string>
#include <vector>

namespace test {

// Where a standard handle goes: a pipe read by the test, a temporary file,
// /dev/null, /dev/zero (a character device that is neither a terminal nor
// the null device), /dev/full (a device on which every write fails) or a
// pipe whose reading end is already closed.
enum class Output { Pipe, File, Null, CharDevice, FullDevice, ClosedPipe };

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

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Programs run in a session of their own, without a controlling terminal,
// unless RunInTerminal gives them one.

// Runs the program under a pseudo-terminal as its controlling terminal and
// standard input, output and error.  `keys` are typed after `waitFor`
// appears in the output (or at once when it is empty); then, when
// `signalAfterKeys` is not 0, that signal is sent to the program.
struct TerminalOptions {
  std::string waitFor;
  std::string keys;
  int signalAfterKeys = 0;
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
