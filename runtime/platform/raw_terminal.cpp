// The key reader's terminal: its settings as found and as made raw, the
// mode they are in (which the signal handlers look at), and its bytes.

#include "platform/raw_terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "platform/failure_seam.h"
#include "platform/keyboard_services.h"
#include "platform/terminal_signals.h"

namespace rt {

namespace {

// What the terminal's settings are: as found, being changed to raw, or raw.
enum Mode : sig_atomic_t { kAsFound, kChanging, kRaw };

int terminal = -1;
termios foundSettings;  // what every path out restores
termios rawSettings;
volatile sig_atomic_t mode = kAsFound;
// Set when the process was stopped and continued: the settings must be
// looked at again before the next read.
volatile sig_atomic_t continued;

// Where a call of the terminal's services went.
enum class Outcome { Done, Interrupted, Failed };

bool ShowsRawSettings(const termios& now) {
  return now.c_lflag == rawSettings.c_lflag && now.c_iflag == rawSettings.c_iflag &&
         now.c_cc[VMIN] == rawSettings.c_cc[VMIN] && now.c_cc[VTIME] == rawSettings.c_cc[VTIME];
}

void RestoreInHandler() {
  if (mode == kAsFound) return;
  termios now;
  if (mode == kRaw || (tcgetattr(terminal, &now) == 0 && ShowsRawSettings(now))) {
    while (tcsetattr(terminal, TCSANOW, &foundSettings) != 0 && errno == EINTR) {
    }
  }
  mode = kAsFound;
}

Outcome GetSettings(termios* settings, ApiRet* rc) {
  if (TakeInjectedFailure(Service::TerminalSettings, rc)) return Outcome::Failed;
  if (tcgetattr(terminal, settings) == 0) return Outcome::Done;
  if (errno == EINTR) return Outcome::Interrupted;
  *rc = ERROR_KBD_INVALID_HANDLE;
  return Outcome::Failed;
}

Outcome SetSettings(const termios& settings, ApiRet* rc) {
  if (TakeInjectedFailure(Service::TerminalSettings, rc)) return Outcome::Failed;
  if (tcsetattr(terminal, TCSANOW, &settings) == 0) return Outcome::Done;
  if (errno == EINTR) return Outcome::Interrupted;
  *rc = ERROR_KBD_INVALID_HANDLE;
  return Outcome::Failed;
}

termios RawFrom(const termios& found) {
  termios raw = found;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

timespec Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts;
}

// The time left until `deadline`, at least zero.
timespec Remaining(const timespec& deadline) {
  timespec now = Now();
  long long ns = (deadline.tv_sec - now.tv_sec) * 1000000000LL + (deadline.tv_nsec - now.tv_nsec);
  if (ns < 0) ns = 0;
  return timespec{static_cast<time_t>(ns / 1000000000LL), static_cast<long>(ns % 1000000000LL)};
}

}  // namespace

bool OpenTerminal(ApiRet* rc) {
  if (terminal >= 0) return true;
  if (TakeInjectedFailure(Service::TerminalOpen, rc)) return false;
  // Without waiting: the reader waits in ppoll, so that a read never blocks
  // on a terminal that a stop has left in line mode.
  int fd;
  do fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    *rc = ERROR_KBD_INVALID_HANDLE;
    return false;
  }
  terminal = fd;
  return true;
}

bool TakeTerminalRaw(ApiRet* rc) {
  while (mode != kRaw || continued) {
    continued = 0;
    termios now;
    Outcome got = GetSettings(&now, rc);
    if (got == Outcome::Interrupted) continue;
    if (got == Outcome::Failed) return false;
    if (mode != kAsFound && ShowsRawSettings(now)) {
      mode = kRaw;  // still as the reader left it
      continue;
    }
    foundSettings = now;
    rawSettings = RawFrom(now);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the settings before the mode, for the handlers
    mode = kChanging;
    Outcome set = SetSettings(rawSettings, rc);
    if (set == Outcome::Interrupted) continue;
    if (set == Outcome::Failed) {
      mode = kAsFound;  // a refused change changes nothing
      return false;
    }
    mode = kRaw;
  }
  return true;
}

// A refused restore is made once more: one failed call must not leave the
// terminal raw; the failure is still reported.
ApiRet RestoreTerminal() {
  sigset_t before;
  sigprocmask(SIG_BLOCK, &TerminalSignals(), &before);
  ApiRet rc = NO_ERROR;
  for (int attempt = 0; mode != kAsFound && attempt < 2;) {
    ApiRet failure = NO_ERROR;
    Outcome set = SetSettings(foundSettings, &failure);
    if (set == Outcome::Done) mode = kAsFound;
    if (set != Outcome::Failed) continue;
    rc = failure;
    ++attempt;
  }
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return rc;
}

void RestoreTerminalInHandler() {
  int savedErrno = errno;
  RestoreInHandler();
  errno = savedErrno;
}

void NoteTerminalContinued() { continued = 1; }

void ForgetTerminalContinued() { continued = 0; }

// The wait unblocks the terminal signals only inside ppoll, so that a stop
// between the check of the terminal's settings and the wait is seen before
// waiting.
int ReadTerminalByte(int timeoutMs, ApiRet* rc) {
  static_assert(kScriptedNoByte == kNoByte && kScriptedEnd == kReadFailed);
  if (int scripted; TakeScriptedTerminalByte(timeoutMs, &scripted)) {
    if (scripted == kReadFailed) *rc = ERROR_KBD_INVALID_HANDLE;
    return scripted;
  }
  timespec deadline = Now();
  if (timeoutMs > 0) {
    deadline.tv_sec += timeoutMs / 1000;
    deadline.tv_nsec += (timeoutMs % 1000) * 1000000L;
    if (deadline.tv_nsec >= 1000000000L) {
      deadline.tv_sec += 1;
      deadline.tv_nsec -= 1000000000L;
    }
  }
  for (;;) {
    if (!TakeTerminalRaw(rc)) return kReadFailed;
    pollfd fd{terminal, POLLIN, 0};
    sigset_t before;
    sigprocmask(SIG_BLOCK, &TerminalSignals(), &before);
    int ready = 0, error = 0;
    if (!continued) {
      timespec timeout = Remaining(deadline);
      ready = ppoll(&fd, 1, timeoutMs < 0 ? nullptr : &timeout, &before);
      error = errno;
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    if (continued) continue;
    if (ready < 0 && error == EINTR) continue;
    if (ready == 0) return kNoByte;
    if (ready < 0) {
      *rc = ERROR_KBD_INVALID_HANDLE;
      return kReadFailed;
    }
    if (TakeInjectedFailure(Service::TerminalRead, rc)) return kReadFailed;
    unsigned char byte;
    ssize_t n = read(terminal, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    *rc = ERROR_KBD_INVALID_HANDLE;  // end of input or an error: no key will come
    return kReadFailed;
  }
}


}  // namespace rt
