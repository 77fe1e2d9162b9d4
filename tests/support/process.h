// Running a built program as a process and collecting what it did.
#pragma once

#include <string>
#include <vector>

namespace test {

enum class Output { Pipe, File, Null };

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

// Runs the program under a pseudo-terminal as its controlling terminal and
// standard input, output and error.  `keys` are typed after `waitFor`
// appears in the output (or at once when it is empty).
struct TerminalResult {
  int exitCode = -1;
  int signal = 0;
  std::string screen;  // everything written to the terminal
};
TerminalResult RunInTerminal(const std::vector<std::string>& argv, const std::string& waitFor,
                             const std::string& keys, int timeoutSeconds = 30);

}  // namespace test
