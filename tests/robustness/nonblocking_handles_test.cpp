// Standard handles set not to block (O_NONBLOCK, as a program that shares
// them may leave them): a read or write that would block waits until the
// handle is ready and goes on, so nothing is lost and nothing is reported.
// The other end stays idle for a while first, so that the program meets a
// handle that is not ready: an input pipe with nothing written yet, an output
// pipe or terminal whose buffer is full.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/probe.h"
#include "support/process.h"

namespace {

constexpr int kIdleMs = 300;
constexpr int kTimeoutMs = 20000;

struct Ended {
  int exitCode = -1;
  int signal = 0;
};

// Starts the program with the given handles 0, 1 and 2, each set not to
// block in the program's process before it runs.
pid_t Start(const std::vector<std::string>& argv, int input, int output, int error) {
  std::vector<std::string> command = test::Emulated(argv);
  std::vector<char*> args;
  for (const std::string& a : command) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(input, 0);
    dup2(output, 1);
    dup2(error, 2);
    for (int fd = 0; fd <= 2; ++fd) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execv(args[0], args.data());
    _exit(127);
  }
  return pid;
}

Ended Wait(pid_t pid) {
  Ended ended;
  int status = 0;
  for (int waited = 0; waitpid(pid, &status, WNOHANG) != pid; ++waited) {
    if (waited > kTimeoutMs) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    usleep(1000);
  }
  if (WIFEXITED(status)) ended.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) ended.signal = WTERMSIG(status);
  return ended;
}

// Everything readable from `fd` until its end (or, for a terminal, until
// the program has closed it).
std::string ReadAll(int fd) {
  std::string text;
  for (int idle = 0; idle < kTimeoutMs / 100;) {
    pollfd ready{fd, POLLIN, 0};
    if (poll(&ready, 1, 100) <= 0) {
      ++idle;
      continue;
    }
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

// `rtprobe int WIDTH 1 2 ... COUNT`, and what it writes.
struct WideLines {
  std::vector<std::string> argv;
  std::string output;
};
WideLines Wide(int width, int count) {
  WideLines lines{test::ProbeCommand({"int", std::to_string(width)}), ""};
  for (int i = 1; i <= count; ++i) {
    std::string digits = std::to_string(i);
    lines.argv.push_back(digits);
    lines.output += "[" + std::string(static_cast<size_t>(width) - digits.size(), ' ') + digits + "]\r\n";
  }
  return lines;
}

// The input arrives only after the program has started reading: through
// the runtime's text input and through the probe's own reads.
TEST(NonBlockingHandles, AnInputPipeIsWaitedOn) {
  const test::ProbeCase cases[] = {
      {"text input", {"read"}, "ab\r\nc", "97\r\n98\r\neol\r\n99\r\neol\r\neof\r\n"},
      {"the probe's reads", {"real", "float", "12"}, "2.5\n-1\n", "[ 2.5000E+000]\r\n[-1.0000E+000]\r\n"},
  };
  for (const test::ProbeCase& c : cases) {
    int in[2], out[2], err[2];
    ASSERT_EQ(pipe(in) | pipe(out) | pipe(err), 0);
    pid_t pid = Start(test::ProbeCommand(c.arguments), in[0], out[1], err[1]);
    close(in[0]);
    close(out[1]);
    close(err[1]);
    usleep(kIdleMs * 1000);
    signal(SIGPIPE, SIG_IGN);  // a program that ended at once has closed the pipe
    ssize_t written = write(in[1], c.input.data(), c.input.size());
    close(in[1]);
    std::string output = ReadAll(out[0]);
    std::string error = ReadAll(err[0]);
    Ended ended = Wait(pid);
    close(out[0]);
    close(err[0]);
    EXPECT_EQ(written, static_cast<ssize_t>(c.input.size())) << c.name;
    EXPECT_EQ(ended.signal, 0) << c.name;
    EXPECT_EQ(ended.exitCode, 0) << c.name << "\n" << error;
    EXPECT_EQ(output, c.output) << c.name;
    EXPECT_EQ(error, "") << c.name;
  }
}

// Far more than a pipe holds, written while nobody reads.
TEST(NonBlockingHandles, AFullOutputPipeIsWaitedOn) {
  WideLines lines = Wide(30000, 8);
  int in[2], out[2], err[2];
  ASSERT_EQ(pipe(in) | pipe(out) | pipe(err), 0);
  pid_t pid = Start(lines.argv, in[0], out[1], err[1]);
  close(in[0]);
  close(in[1]);
  close(out[1]);
  close(err[1]);
  usleep(kIdleMs * 1000);
  std::string output = ReadAll(out[0]);
  std::string error = ReadAll(err[0]);
  Ended ended = Wait(pid);
  close(out[0]);
  close(err[0]);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exitCode, 0) << error;
  EXPECT_EQ(output.size(), lines.output.size());
  EXPECT_TRUE(output == lines.output);
  EXPECT_EQ(error, "");
}

// A terminal is the console, whose failed writes would be dropped: a full
// one must be waited on all the same.
TEST(NonBlockingHandles, AFullTerminalIsWaitedOn) {
  WideLines lines = Wide(32000, 12);
  termios raw{};
  cfmakeraw(&raw);  // the bytes pass unchanged
  int master, slave;
  ASSERT_EQ(openpty(&master, &slave, nullptr, &raw, nullptr), 0);
  pid_t pid = Start(lines.argv, slave, slave, slave);
  close(slave);
  usleep(kIdleMs * 1000);
  std::string screen = ReadAll(master);  // EIO once the program has closed the terminal
  Ended ended = Wait(pid);
  close(master);
  EXPECT_EQ(ended.signal, 0);
  EXPECT_EQ(ended.exitCode, 0);
  EXPECT_EQ(screen.size(), lines.output.size());
  EXPECT_TRUE(screen == lines.output);
}

}  // namespace
