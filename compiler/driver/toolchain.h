// The C compiler and the runtime that kzc builds programs with: `CC` (then
// `cc`), and the runtime of the build tree kzc was built in or the installed
// package beside kzc (its kzrt.pc).
#pragma once

#include <string>
#include <vector>

namespace kzc {

struct Toolchain {
  std::vector<std::string> cc;           // the command, split at blanks
  std::vector<std::string> compileFlags;  // include dir and code options
  std::vector<std::string> linkFlags;     // library and link options, for a program at a fixed address
  std::string where;                      // "build tree DIR" or "package PATH", for --version
};

// Finds the toolchain; on failure returns false with the reason in `error`.
bool FindToolchain(const std::string& argv0, Toolchain* toolchain, std::string* error);

// Runs a command; its exit status (-1 when it could not be started or was
// killed) and what it wrote on standard error.
int RunCommand(const std::vector<std::string>& argv, std::string* errorOutput);

}  // namespace kzc
