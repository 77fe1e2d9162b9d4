#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string_view>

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
  const char* device = kind == Output::Null           ? "/dev/null"
                       : kind == Output::CharDevice   ? "/dev/zero"
                       : kind == Output::FullDevice   ? "/dev/full"
                       : kind == Output::RandomDevice ? "/dev/urandom"
                                                      : nullptr;
  if (device != nullptr) dup2(open(device, O_WRONLY), target);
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

namespace {

// The machine an ELF file is for (e_machine), or -1 for anything else.
int ElfMachine(const std::string& path) {
  unsigned char header[20];
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  ssize_t got = read(fd, header, sizeof header);
  close(fd);
  if (got != static_cast<ssize_t>(sizeof header) || std::memcmp(header, "\177ELF", 4) != 0) return -1;
  return header[18] | header[19] << 8;
}

// The nonempty pieces of `text` between `separator`s.
std::vector<std::string> SplitOn(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  while (!text.empty()) {
    size_t end = text.find(separator);
    if (end != 0) pieces.emplace_back(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  return pieces;
}

// The file that execvp would run for `name`.
std::string ProgramFile(const std::string& name) {
  if (name.find('/') != std::string::npos) return name;
  const char* path = std::getenv("PATH");
  for (const std::string& dir : SplitOn(path != nullptr ? path : "/usr/bin:/bin", ':')) {
    std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return name;
}

}  // namespace

std::vector<std::string> Emulated(const std::vector<std::string>& argv) {
  std::vector<std::string> command;
  // Only programs for the machine the tests run on go through the emulator
  // (the emulator presents the test's own program as /proc/self/exe); the
  // host's tools (the shell, compilers, cmake) run as they are.
  if (argv.empty() || ElfMachine(ProgramFile(argv[0])) == ElfMachine("/proc/self/exe"))
    command = SplitOn(KZRT_TEST_EMULATOR, '|');
  command.insert(command.end(), argv.begin(), argv.end());
  return command;
}

std::string DebuggerFor(const std::vector<std::string>& program) {
  const char* kDebugger = "/usr/bin/gdb";
  if (Emulated(program).size() != program.size() || access(kDebugger, X_OK) != 0) return "";
  return kDebugger;
}

ProcessResult RunProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
  int in[2], out[2], err[2];
  if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) return {};
  int outFile = options.standardOutput == Output::File ? TempFile() : -1;
  int errFile = options.standardError == Output::File ? TempFile() : -1;
  std::vector<std::string> env = MakeEnvironment(options.environment);
  std::vector<char*> envp = MakeArgv(env);
  std::vector<std::string> command = Emulated(argv);
  std::vector<char*> args = MakeArgv(command);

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

TerminalStep AwaitRawMode() { return {TerminalStep::Kind::AwaitRawMode, "", 0}; }
TerminalStep Type(const std::string& keys) { return {TerminalStep::Kind::Type, keys, 0}; }
TerminalStep SendSignal(int signal) { return {TerminalStep::Kind::Signal, "", signal}; }
TerminalStep AwaitStop() { return {TerminalStep::Kind::AwaitStop, "", 0}; }
TerminalStep LineMode() { return {TerminalStep::Kind::LineMode, "", 0}; }
TerminalStep Foreground() { return {TerminalStep::Kind::Foreground, "", 0}; }
TerminalStep Background() { return {TerminalStep::Kind::Background, "", 0}; }
TerminalStep HangUp() { return {TerminalStep::Kind::HangUp, "", 0}; }

std::vector<TerminalStep> PressKeys(const std::vector<std::string>& keys) {
  std::vector<TerminalStep> steps;
  for (const std::string& key : keys) {
    steps.push_back(AwaitRawMode());
    steps.push_back(Type(key));
  }
  return steps;
}

namespace {

// How long an await step waits before the run carries on regardless, so that
// a program that never gets there fails on what it wrote, not on the deadline.
constexpr auto kAwaitLimit = std::chrono::seconds(5);

// What the job shell tells the test: the job's pid first, then 's' for each
// stop and 'e' with the job's wait status at its end.
struct ShellReport {
  char kind;
  int status;
};

// The job-control shell: runs in the terminal's session as its leader, starts
// the program in a process group of its own and hands what becomes of it to
// the test through `reports`; `commands` bring it back ('f') or continue it in
// the background ('b') after a stop.
[[noreturn]] void RunJobShell(char** args, bool background, const std::vector<int>& ignoredSignals,
                             int commands, int reports) {
  signal(SIGTTOU, SIG_IGN);
  signal(SIGTTIN, SIG_IGN);
  signal(SIGTSTP, SIG_IGN);
  pid_t job = fork();
  if (job == 0) {
    setpgid(0, 0);
    if (!background) tcsetpgrp(0, getpid());
    signal(SIGTTOU, SIG_DFL);
    signal(SIGTTIN, SIG_DFL);
    signal(SIGTSTP, SIG_DFL);
    for (int s : ignoredSignals) signal(s, SIG_IGN);
    close(commands);
    close(reports);
    execv(args[0], args);
    _exit(127);
  }
  if (job > 0) {
    setpgid(job, job);
    if (!background) tcsetpgrp(0, job);
  }
  ssize_t ignored = write(reports, &job, sizeof job);
  for (;;) {
    int status = 0;
    pid_t r = waitpid(job, &status, WUNTRACED);
    if (r < 0 && errno == EINTR) continue;
    if (r == job && WIFSTOPPED(status)) {
      tcsetpgrp(0, getpgrp());
      ShellReport report{'s', 0};
      ignored = write(reports, &report, sizeof report);
      char command;
      if (read(commands, &command, 1) != 1) {
        kill(-job, SIGKILL);
        continue;
      }
      if (command == 'f') tcsetpgrp(0, job);
      kill(-job, SIGCONT);
      continue;
    }
    ShellReport report{'e', status};
    ignored = write(reports, &report, sizeof report);
    (void)ignored;
    _exit(0);
  }
}

bool IsRaw(const termios& settings) { return (settings.c_lflag & (ECHO | ICANON)) == 0; }
bool IsRestored(const termios& settings) { return (settings.c_lflag & (ECHO | ICANON)) == (ECHO | ICANON); }

// One program under the terminal, seen from the test's side.
class TerminalRun {
 public:
  TerminalRun(int master, pid_t pid, pid_t job, int commands, int reports, Clock::time_point deadline,
              TerminalResult* result)
      : master_(master), pid_(pid), job_(job), commands_(commands), reports_(reports), deadline_(deadline),
        result_(result) {}

  bool Ended() const { return ended_; }
  // The master, or -1 once a HangUp step has closed it.
  int Master() const { return master_; }
  bool PastDeadline() const { return Clock::now() > deadline_; }

  // Takes what the terminal shows and what the shell reports for up to
  // `ms` milliseconds; false once the terminal has nothing more to give.
  bool Pump(int ms) {
    pollfd fds[2] = {{master_, POLLIN, 0}, {reports_, POLLIN, 0}};
    int count = reports_ >= 0 ? 2 : 1;
    bool open = true;
    if (poll(fds, static_cast<nfds_t>(count), ms) > 0) {
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        char buffer[4096];
        ssize_t n = read(master_, buffer, sizeof buffer);
        if (n <= 0)
          open = false;  // EIO once every process has closed the terminal
        else
          result_->screen.append(buffer, static_cast<size_t>(n));
      }
      if (count == 2 && (fds[1].revents & (POLLIN | POLLHUP))) TakeReport();
    }
    if (job_ < 0 && !ended_) {
      int status;
      pid_t r = waitpid(pid_, &status, WNOHANG | WUNTRACED);
      if (r == pid_ && WIFSTOPPED(status)) {
        ++stopsSeen_;
      } else if (r == pid_) {
        Decode(status, &result_->exitCode, &result_->signal);
        ended_ = true;
        pid_ = -1;
      }
    }
    return open;
  }

  // Keeps taking output for `ms` milliseconds.
  void Idle(int ms) {
    auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
      if (!Pump(1)) usleep(1000);
    }
  }

  bool WaitFor(const std::string& text) {
    while (result_->screen.find(text) == std::string::npos) {
      if (PastDeadline() || !Pump(10)) return false;
    }
    return true;
  }

  void Run(const TerminalStep& step) {
    switch (step.kind) {
      case TerminalStep::Kind::AwaitRawMode:
        if (!Await([this] { return CurrentlyRaw(); })) result_->rawWhenAwaited = false;
        break;
      case TerminalStep::Kind::Type:
        if (!ended_) {
          ssize_t ignored = write(master_, step.keys.data(), step.keys.size());
          (void)ignored;
        }
        break;
      case TerminalStep::Kind::Signal:
        Signal(step.signal);
        break;
      case TerminalStep::Kind::AwaitStop: {
        // A stop seen before this step counts: the program stays stopped
        // until a later step continues it.
        if (Await([this] { return stopsSeen_ > stopsAwaited_; })) {
          ++stopsAwaited_;
          ++result_->stops;
          termios settings;
          if (tcgetattr(master_, &settings) != 0 || !IsRestored(settings)) result_->restoredWhenStopped = false;
        }
        break;
      }
      case TerminalStep::Kind::LineMode: {
        // The settings of the pseudo-terminal's master are those of its slave.
        termios settings;
        if (tcgetattr(master_, &settings) == 0) {
          settings.c_lflag |= ECHO | ICANON | ISIG | IEXTEN;
          settings.c_iflag |= ICRNL;
          tcsetattr(master_, TCSANOW, &settings);
        }
        break;
      }
      case TerminalStep::Kind::Foreground:
      case TerminalStep::Kind::Background:
        if (commands_ >= 0) {
          char command = step.kind == TerminalStep::Kind::Foreground ? 'f' : 'b';
          ssize_t ignored = write(commands_, &command, 1);
          (void)ignored;
        }
        break;
      case TerminalStep::Kind::HangUp:
        // What the program writes from now on is lost; poll passes over the
        // closed descriptor.
        close(master_);
        master_ = -1;
        break;
    }
  }

  // Gives a program that reads raw a moment to get there.
  void AllowForRawMode() { Await([this] { return CurrentlyRaw(); }, std::chrono::seconds(1)); }

  void Signal(int signal) {
    if (job_ > 0)
      kill(job_, signal);
    else if (pid_ > 0)
      kill(pid_, signal);
  }

  // Waits for the end of the program, killing it at the deadline.
  void Finish() {
    while (!ended_ && !PastDeadline()) {
      if (!Pump(100) && job_ < 0) break;
    }
    while (Pump(0)) {
      if (PastDeadline()) break;
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 0) <= 0) break;
    }
    if (job_ > 0 && !ended_) kill(-job_, SIGKILL);
    if (job_ < 0 && pid_ > 0) {
      Decode(WaitWithDeadline(pid_, deadline_), &result_->exitCode, &result_->signal);
      pid_ = -1;
    }
  }

 private:
  template <typename Condition>
  bool Await(Condition condition, Clock::duration wait = kAwaitLimit) {
    auto limit = std::min(Clock::now() + wait, deadline_);
    while (!condition()) {
      if (ended_ || Clock::now() > limit) return false;
      Pump(1);
    }
    return true;
  }

  bool CurrentlyRaw() const {
    termios settings;
    return tcgetattr(master_, &settings) == 0 && IsRaw(settings);
  }

  void TakeReport() {
    ShellReport report;
    ssize_t n = read(reports_, &report, sizeof report);
    if (n != static_cast<ssize_t>(sizeof report)) {
      close(reports_);
      reports_ = -1;
      if (!ended_) ended_ = true;  // the shell is gone
      return;
    }
    if (report.kind == 's') ++stopsSeen_;
    if (report.kind == 'e') {
      Decode(report.status, &result_->exitCode, &result_->signal);
      ended_ = true;
    }
  }

  int master_;
  pid_t pid_;
  pid_t job_;
  int commands_;
  int reports_;
  Clock::time_point deadline_;
  TerminalResult* result_;
  bool ended_ = false;
  int stopsSeen_ = 0;
  int stopsAwaited_ = 0;
};

}  // namespace

TerminalResult RunInTerminal(const std::vector<std::string>& argv, const TerminalOptions& options) {
  std::vector<std::string> command = Emulated(argv);
  std::vector<char*> args = MakeArgv(command);
  bool asJob = options.asJob || options.startInBackground;
  int commands[2] = {-1, -1}, reports[2] = {-1, -1};
  if (asJob && (pipe(commands) != 0 || pipe(reports) != 0)) return {};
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
    // A program that a signal ends leaves no core file behind.
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (options.standardOutput != Output::Pipe) Attach(options.standardOutput, -1, outFile, 1);
    if (options.standardError != Output::Pipe) {
      int errFile = options.standardError == Output::File ? TempFile() : -1;
      Attach(options.standardError, -1, errFile, 2);
    }
    if (asJob) {
      close(commands[1]);
      close(reports[0]);
      RunJobShell(args.data(), options.startInBackground, options.ignoredSignals, commands[0], reports[1]);
    }
    for (int s : options.ignoredSignals) signal(s, SIG_IGN);
    execv(args[0], args.data());
    _exit(127);
  }
  TerminalResult result;
  auto deadline = Clock::now() + std::chrono::seconds(options.timeoutSeconds);
  pid_t job = -1;
  if (asJob) {
    close(commands[0]);
    close(reports[1]);
    if (pid < 0 || read(reports[0], &job, sizeof job) != static_cast<ssize_t>(sizeof job) || job <= 0) job = 0;
  }
  TerminalRun run(master, pid, asJob ? job : -1, commands[1], reports[0], deadline, &result);
  if (run.WaitFor(options.waitFor)) {
    if (!options.keys.empty()) {
      run.Idle(50);  // the program is reading by now
      if (!options.waitFor.empty()) run.AllowForRawMode();
      for (char key : options.keys) {
        ssize_t ignored = write(master, &key, 1);
        (void)ignored;
        run.Idle(20);
      }
    }
    for (const TerminalStep& step : options.steps) run.Run(step);
    if (options.signalAfterKeys != 0) {
      run.Idle(100);
      run.Signal(options.signalAfterKeys);
    }
  }
  run.Finish();
  if (run.Master() >= 0) {
    tcgetattr(master, &settings);
    result.settingsRestored = IsRestored(settings);
    close(master);
  } else {
    result.settingsRestored = false;  // no terminal left to look at
  }
  if (asJob) {
    close(commands[1]);
    if (pid > 0) WaitWithDeadline(pid, deadline);
  }
  if (outFile >= 0) {
    result.output = ReadFile(outFile);
    close(outFile);
  }
  return result;
}

}  // namespace test
