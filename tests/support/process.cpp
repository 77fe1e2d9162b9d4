#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

extern char** environ;

namespace test {

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> MakeArgv(const std::vector<std::string>& argv) {
  std::vector<char*> out;
  for (const std::string& a : argv) out.push_back(const_cast<char*>(a.c_str()));
  out.push_back(nullptr);
  return out;
}

std::vector<std::string> MakeEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.emplace_back(*e);
  for (const std::string& e : extra) env.push_back(e);
  return env;
}

std::string ReadFile(int fd) {
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
  return out;
}

int TempFile() {
  char name[] = "/tmp/kzrt-test-XXXXXX";
  int fd = mkstemp(name);
  unlink(name);
  return fd;
}

void Decode(int status, int* exitCode, int* signal) {
  if (WIFEXITED(status)) {
    *exitCode = WEXITSTATUS(status);
    *signal = 0;
  } else if (WIFSIGNALED(status)) {
    *exitCode = -1;
    *signal = WTERMSIG(status);
  }
}

// Waits for the child, killing it when the deadline passes.
int WaitWithDeadline(pid_t pid, Clock::time_point deadline) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return status;
    }
    usleep(1000);
  }
}

void Attach(Output kind, int pipeEnd, int file, int target) {
  if (kind == Output::Pipe) dup2(pipeEnd, target);
  if (kind == Output::File) dup2(file, target);
  if (kind == Output::Null || kind == Output::CharDevice || kind == Output::FullDevice) {
    const char* path = kind == Output::Null ? "/dev/null" : kind == Output::CharDevice ? "/dev/zero" : "/dev/full";
    dup2(open(path, O_WRONLY), target);
  }
  if (kind == Output::ClosedPipe) {
    int ends[2];
    if (pipe(ends) == 0) {
      close(ends[0]);
      dup2(ends[1], target);
    }
  }
}

}  // namespace

std::string BinPath(const std::string& name) { return std::string(KZRT_BIN_DIR) + "/" + name; }

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  int outFile = options.standardOutput == Output::File ? TempFile() : -1;
  int errFile = options.standardError == Output::File ? TempFile() : -1;
  std::vector<std::string> env = MakeEnvironment(options.environment);
  std::vector<char*> envp = MakeArgv(env);
  std::vector<char*> args = MakeArgv(argv);

  pid_t pid = fork();
  if (pid == 0) {
    setsid();
    dup2(in[0], 0);
    Attach(options.standardOutput, out[1], outFile, 1);
    Attach(options.standardError, err[1], errFile, 2);
    for (int fd = 3; fd < 256; ++fd) close(fd);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  signal(SIGPIPE, SIG_IGN);
  if (!options.input.empty()) {
    ssize_t ignored = write(in[1], options.input.data(), options.input.size());
    (void)ignored;
  }
  close(in[1]);

  ProcessResult result;
  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  int open = 2;
  while (open > 0 && Clock::now() < deadline) {
    if (poll(fds, 2, 100) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
      char buffer[4096];
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n <= 0) {
        close(fds[i].fd);
        fds[i].fd = -1;
        --open;
      } else {
        (i == 0 ? result.output : result.error).append(buffer, static_cast<size_t>(n));
      }
    }
  }
  for (pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  Decode(WaitWithDeadline(pid, deadline), &result.exitCode, &result.signal);
  if (outFile >= 0) {
    result.output = ReadFile(outFile);
    close(outFile);
  }
  if (errFile >= 0) {
    result.error = ReadFile(errFile);
    close(errFile);
  }
  return result;
}

TerminalResult RunInTerminal(const std::vector<std::string>& argv, const TerminalOptions& options) {
  std::vector<char*> args = MakeArgv(argv);
  int master = -1;
  struct winsize size {};
  size.ws_row = 24;
  size.ws_col = 80;
  int outFile = options.standardOutput == Output::File ? TempFile() : -1;
  // The terminal passes output through unchanged, so that the screen holds
  // exactly the bytes the program wrote.
  termios settings{};
  cfmakeraw(&settings);
  settings.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
  settings.c_iflag |= ICRNL;
  settings.c_cc[VEOF] = 4;  // Ctrl-D ends the input of a line-at-a-time read
  pid_t pid = forkpty(&master, nullptr, &settings, &size);
  if (pid == 0) {
    if (options.standardOutput != Output::Pipe) Attach(options.standardOutput, -1, outFile, 1);
    if (options.standardError != Output::Pipe) {
      int errFile = options.standardError == Output::File ? TempFile() : -1;
      Attach(options.standardError, -1, errFile, 2);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  TerminalResult result;
  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  bool typed = false;
  for (;;) {
    if (!typed && result.screen.find(options.waitFor) != std::string::npos) {
      typed = true;
      usleep(50000);  // the program is reading by now
      for (char key : options.keys) {
        ssize_t ignored = write(master, &key, 1);
        (void)ignored;
        usleep(20000);
      }
      if (options.signalAfterKeys != 0) {
        usleep(100000);
        kill(pid, options.signalAfterKeys);
      }
    }
    pollfd fd{master, POLLIN, 0};
    if (Clock::now() > deadline) break;
    if (poll(&fd, 1, 100) <= 0) {
      int status;
      if (typed && waitpid(pid, &status, WNOHANG) == pid) {
        Decode(status, &result.exitCode, &result.signal);
        pid = -1;
        break;
      }
      continue;
    }
    char buffer[4096];
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the child has closed the terminal
    result.screen.append(buffer, static_cast<size_t>(n));
  }
  tcgetattr(master, &settings);
  result.settingsRestored = (settings.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON);
  close(master);
  if (pid > 0) Decode(WaitWithDeadline(pid, deadline), &result.exitCode, &result.signal);
  if (outFile >= 0) {
    result.output = ReadFile(outFile);
    close(outFile);
  }
  return result;
}

}  // namespace test
