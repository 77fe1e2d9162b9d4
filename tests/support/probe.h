// tools/rtprobe run as a process: its command line, a run, a run through a
// shell that sets up the probe's handles first, and the checks of a run that
// succeeds and of arguments that are refused.
#pragma once

#include <string>
#include <vector>

#include "support/process.h"

namespace test {

// `rtprobe` (from the build's bin directory) followed by `arguments`.
std::vector<std::string> ProbeCommand(const std::vector<std::string>& arguments);

ProcessResult RunProbe(const std::vector<std::string>& arguments, const ProcessOptions& options = {});

// /bin/sh running `script`, in which "$0" "$@" is the probe with `arguments`
// (through the emulator of a cross build); for example
// `exec "$0" "$@" < /` or `printf '' | "$0" "$@"`.
std::vector<std::string> ProbeInShell(const std::vector<std::string>& arguments, const std::string& script);

// Through a shell that applies `redirection` (for example "< /" or ">&-")
// and then becomes the probe.
ProcessResult RunProbeRedirected(const std::vector<std::string>& arguments, const std::string& redirection,
                                 const ProcessOptions& options = {});

// The standard output of `rtprobe arguments...` given `input` on its
// standard input, which must end with 0 and write nothing on standard error.
std::string ProbeOutput(const std::vector<std::string>& arguments, const std::string& input = "");

// A row of a table of probe runs: its name, the arguments, the standard
// input and the standard output expected (ProbeOutput's).
struct ProbeCase {
  const char* name;
  std::vector<std::string> arguments;
  std::string input;
  std::string output;
};

// Each of `refused` ends the probe with 2 and `usage` on its standard output.
void ExpectUsage(const std::vector<std::vector<std::string>>& refused, const std::string& usage);

}  // namespace test
