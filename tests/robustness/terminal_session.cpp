/*
 * Starts the program on a new pseudo-terminal and runs one polling loop in the parent that
 * collects its bytes, types the answers and notices its end. Environment and argument arrays are
 * built before the fork, so that the child only has to call `execve`. After the loop the
 * terminal's modes are read while the master is still open; then the master is closed, and the
 * child is waited for, or killed at the deadline, before its status is decoded.
 */
#include "terminal_session.h"

#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "support/process.h"

extern char** environ;

namespace sweep {

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kQuestion[] = "Do you wish to continue? ";
constexpr tcflag_t kLocalModes = ICANON | ISIG | IEXTEN | ECHO;
constexpr auto kQuietBeforeKey = std::chrono::milliseconds(500);

// The parent's environment without the names that `extra` sets, then `extra`.
std::vector<std::string> MakeEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    // The compared prefix includes the '=', so an extra `TERM=dumb` replaces `TERM=xterm` but
    // leaves `TERMINFO=/x` alone.
    for (const std::string& x : extra)
      if (entry.compare(0, x.find('=') + 1, x, 0, x.find('=') + 1) == 0) replaced = true;
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The result points into `strings`, which must outlive it unchanged; `execve` finds the end of the
// array by the closing null.
std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const std::string& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}

void Decode(int status, SessionResult* result) {
  if (WIFEXITED(status)) {
    result->exitCode = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result->exitCode = -1;
    result->signal = WTERMSIG(status);
  }
}

void WriteAll(int fd, const std::string& bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + at, bytes.size() - at);
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

}  // namespace

SessionResult RunInSession(const std::vector<std::string>& argv, const SessionOptions& options) {
  std::vector<std::string> env = MakeEnvironment(options.environment);
  std::vector<char*> envp = Pointers(env);
  std::vector<std::string> command = test::Emulated(argv);
  std::vector<char*> args = Pointers(command);
  termios settings{};
  // Raw mode turns off echo and output processing; line input, the signal keys and CR-to-LF input
  // are then put back.
  cfmakeraw(&settings);
  settings.c_lflag |= ICANON | ISIG | IEXTEN;
  settings.c_iflag |= ICRNL;
  // The settings start zeroed, so the end-of-file key has to be named for line input.
  settings.c_cc[VEOF] = 4;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;

  SessionResult result;
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, &settings, &size);
  if (pid < 0) return result;
  if (pid == 0) {
    execve(args[0], args.data(), envp.data());
    // `_exit` skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // Typed before the program reads: the terminal keeps it until then.
  WriteAll(master, options.typedInput);

  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  auto lastOutput = Clock::now();
  size_t searchFrom = 0;
  bool exited = false;
  int status = 0;
  for (;;) {
    if (Clock::now() > deadline) {
      result.timedOut = true;
      break;
    }
    pollfd fd{master, POLLIN, 0};
    // A short wait, so that the deadline, the child's end and the quiet time are looked at even
    // when nothing arrives.
    int ready = poll(&fd, 1, 20);
    if (ready > 0) {
      char buffer[4096];
      ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // EIO: the program has closed the terminal
      result.screen.append(buffer, static_cast<size_t>(n));
      lastOutput = Clock::now();
      // Searching the collected screen rather than the new bytes finds a question split between
      // two reads, and `searchFrom` keeps an answered one from being answered again.
      for (size_t at; (at = result.screen.find(kQuestion, searchFrom)) != std::string::npos;) {
        searchFrom = at + sizeof kQuestion - 1;
        WriteAll(master, std::string(1, options.answer));
      }
    } else if (!exited && waitpid(pid, &status, WNOHANG) == pid) {
      // The loop goes on, as the last bytes may still wait in the terminal.
      exited = true;
    } else if (exited) {
      break;  // ended, and nothing more to read
    } else if (Clock::now() - lastOutput > kQuietBeforeKey) {
      // A program that has gone quiet may be waiting at a question that
      // did not reach the screen: the answer is typed as a user would.
      WriteAll(master, std::string(1, options.answer));
      // Starts a new quiet period, so that the answer is not typed at every poll.
      lastOutput = Clock::now();
    }
  }
  termios final{};
  tcgetattr(master, &final);
  result.settingsRestored = (final.c_lflag & kLocalModes) == (settings.c_lflag & kLocalModes) &&
                            (final.c_iflag & ICRNL) == (settings.c_iflag & ICRNL);
  close(master);
  // A program that closed the terminal gets until the deadline to end.
  while (!exited) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      exited = true;
    } else if (result.timedOut || Clock::now() > deadline) {
      result.timedOut = true;
      // SIGKILL cannot be caught or ignored, so the blocking wait after it can collect the child.
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      exited = true;
    } else {
      usleep(1000);
    }
  }
  Decode(status, &result);
  return result;
}

}  // namespace sweep
