// The C compiler and the runtime that kzc builds programs with, for one
// target: `CC`, else the target's cross compiler (plain `cc` for the host's
// own architecture), and the runtime built for that target: the installed
// package beside kzc (a kzrt.pc of that target, found relative to kzc's own
// executable), else the build tree kzc was built in.
#pragma once

#include <string>
#include <vector>

namespace kzc {

// A target kzc builds programs for.
struct Target {
  const char* name;       // as --target names it: x86_64, i386, aarch64
  const char* compiler;   // its cross C compiler
  const char* multiarch;  // the library directory of its installed runtime beside another target's: lib/NAME
};

// The target named so, or null.
const Target* FindTarget(const std::string& name);
// The target of the runtime kzc was built with (the host's when it was
// built without one).
const Target& DefaultTarget();
// The names of the targets, for messages.
std::string TargetNames();

struct Toolchain {
  std::vector<std::string> cc;           // the command, split at blanks
  std::vector<std::string> compileFlags;  // include dirs and code options
  std::vector<std::string> linkFlags;     // library and link options, for a program at a fixed address
  std::string where;                      // "package PATH" or "build tree (LIBRARY)", for --version
};

// Finds the toolchain for the target; on failure returns false with the
// reason in `error`.
bool FindToolchain(const std::string& argv0, const Target& target, Toolchain* toolchain, std::string* error);

// Runs a command; its exit status (-1 when it could not be started or was
// killed) and what it wrote on standard error.
int RunCommand(const std::vector<std::string>& argv, std::string* errorOutput);

}  // namespace kzc
