// Running a program under a pseudo-terminal that is its controlling
// terminal and its standard input, output and error, typing its input
// before it starts and answering every continue question it asks, also one
// whose text was lost: when it has been quiet for half a second, the answer
// is typed again.
#pragma once

#include <string>
#include <vector>

namespace sweep {

struct SessionOptions {
  std::vector<std::string> environment;  // extra NAME=VALUE entries
  std::string typedInput;                // typed before the program starts
  char answer = 'y';                     // typed at every "Do you wish to continue? "
  int timeoutSeconds = 10;
};

struct SessionResult {
  int exitCode = -1;  // the exit status, or -1 when ended by a signal
  int signal = 0;
  bool timedOut = false;
  std::string screen;     // every byte the program wrote to the terminal
  bool settingsRestored;  // the terminal's modes at the end are those it started with
};

// The terminal does not echo what is typed and passes output through
// unchanged, so that the screen holds exactly the bytes the program wrote.
SessionResult RunInSession(const std::vector<std::string>& argv, const SessionOptions& options);

}  // namespace sweep
