/*
 * Composes the probe's command line and hands it to RunProcess, directly or behind a shell; the
 * two checking helpers run it directly and report through gtest expectations, naming the arguments
 * that failed.
 */
#include "support/probe.h"

#include <gtest/gtest.h>

namespace test {

namespace {

std::string Joined(const std::vector<std::string>& arguments) {
  std::string text = "rtprobe";
  // Arguments are joined without quoting, which is enough for failure messages but not for a
  // shell.
  for (const std::string& a : arguments) text += " " + a;
  return text;
}

}  // namespace

std::vector<std::string> ProbeCommand(const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{BinPath("rtprobe")};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return argv;
}

ProcessResult RunProbe(const std::vector<std::string>& arguments, const ProcessOptions& options) {
  // RunProcess puts any emulator in front itself, so the command is passed without one.
  return RunProcess(ProbeCommand(arguments), options);
}

std::vector<std::string> ProbeInShell(const std::vector<std::string>& arguments, const std::string& script) {
  // The shell is the host's: the emulator goes in front of the probe.
  std::vector<std::string> argv = Emulated(ProbeCommand(arguments));
  // After `-c script` the shell takes the next word as $0 and the rest as "$@", so the script can
  // start the probe with its arguments intact.
  argv.insert(argv.begin(), {"/bin/sh", "-c", script});
  return argv;
}

ProcessResult RunProbeRedirected(const std::vector<std::string>& arguments, const std::string& redirection,
                                 const ProcessOptions& options) {
  // With exec the probe replaces the shell, so the exit code or signal reported is its own.
  return RunProcess(ProbeInShell(arguments, "exec \"$0\" \"$@\" " + redirection), options);
}

std::string ProbeOutput(const std::vector<std::string>& arguments, const std::string& input) {
  ProcessOptions options;
  options.input = input;
  ProcessResult r = RunProbe(arguments, options);
  EXPECT_EQ(r.exitCode, 0) << Joined(arguments);
  EXPECT_EQ(r.error, "") << Joined(arguments);
  // The expectations above don't stop the test, so the output is returned even after a failed run.
  return r.output;
}

void ExpectUsage(const std::vector<std::vector<std::string>>& refused, const std::string& usage) {
  for (const std::vector<std::string>& arguments : refused) {
    ProcessResult r = RunProbe(arguments);
    // Standard error is not checked here.
    EXPECT_EQ(r.exitCode, 2) << Joined(arguments);
    EXPECT_EQ(r.output, usage) << Joined(arguments);
  }
}

}  // namespace test
