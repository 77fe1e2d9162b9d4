// Keys from /dev/tty in raw mode.  The terminal's settings are restored on
// every path: when the read ends or fails, and when a signal ends or stops
// the process during the read.  After a stop the reader takes the terminal
// raw again and goes on reading.

#include "platform/keyboard_services.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/failure_seam.h"
#include "platform/stack_margin.h"

namespace rt {

namespace {

constexpr int kEscape = 0x1B;
constexpr int kSequenceWaitMs = 50;  // the rest of an escape sequence follows at once

// The signals whose default action ends the process (the real-time signals
// too, see ForEachSignalToCatch) and those whose default action stops it.
// SIGKILL and SIGSTOP cannot be caught.
constexpr int kEndingSignals[] = {
    SIGHUP,  SIGINT,  SIGQUIT, SIGILL,  SIGTRAP, SIGABRT,   SIGBUS,  SIGFPE, SIGUSR1, SIGSEGV, SIGUSR2,
    SIGPIPE, SIGALRM, SIGTERM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGSYS,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
constexpr int kStopSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU};

// What the terminal's settings are: as found, being changed to raw, or raw.
enum Mode : sig_atomic_t { kAsFound, kChanging, kRaw };

int terminal = -1;
termios foundSettings;  // what every path out restores
termios rawSettings;
volatile sig_atomic_t mode = kAsFound;
// Set when the process was stopped and continued: the settings must be
// looked at again before the next read.
volatile sig_atomic_t continued;

// The signals the reader caught from their default action, and what they had.
sigset_t caughtSignals;
struct sigaction foundActions[NSIG];
bool caught[NSIG];
bool handlersInstalled;
struct sigaction endingAction, stopAction, continueAction;

int rawHolds;            // KbdHoldRawMode calls not yet released
int pendingByte = -1;    // a byte read past the end of an escape sequence
bool pendingKey;         // the next key, already read: KbdPeek's, or an extended key's scan code
KeyInfo pending;

// Where a call of the terminal's services went.
enum class Outcome { Done, Interrupted, Failed };

bool ShowsRawSettings(const termios& now) {
  return now.c_lflag == rawSettings.c_lflag && now.c_iflag == rawSettings.c_iflag &&
         now.c_cc[VMIN] == rawSettings.c_cc[VMIN] && now.c_cc[VTIME] == rawSettings.c_cc[VTIME];
}

// In a signal handler: puts the found settings back when the reader changed
// them, or was changing them and the change took effect.
void RestoreInHandler() {
  if (mode == kAsFound) return;
  termios now;
  if (mode == kRaw || (tcgetattr(terminal, &now) == 0 && ShowsRawSettings(now))) {
    while (tcsetattr(terminal, TCSANOW, &foundSettings) != 0 && errno == EINTR) {
    }
  }
  mode = kAsFound;
}

// A signal that ends the process: the terminal first, then the signal's own
// default action.
void OnEndingSignal(int signal) {
  RestoreInHandler();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  _exit(128 + signal);  // not reached: the default action ends the process
}

// A signal that stops the process: the terminal first, then the stop by the
// default action; once continued, the handler is put back and the reader
// takes the terminal again.
void OnStopSignal(int signal) {
  int savedErrno = errno;
  RestoreInHandler();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  raise(signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);  // the process stops here until continued
  sigprocmask(SIG_BLOCK, &only, nullptr);
  sigaction(signal, &stopAction, nullptr);
  continued = 1;
  errno = savedErrno;
}

// Also after a stop the reader could not catch (SIGSTOP), during which a
// shell may have set the terminal back to line mode.
void OnContinue(int) { continued = 1; }

template <typename Visit>
void ForEachSignalToCatch(Visit visit) {
  for (int signal : kEndingSignals) visit(signal, &endingAction);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) visit(signal, &endingAction);
  for (int signal : kStopSignals) visit(signal, &stopAction);
  visit(SIGCONT, &continueAction);
}

// Catches every signal above that still has its default action; a signal
// the program ignores or handles itself keeps its disposition.  The handlers
// run on the alternate stack, with each other blocked.
void InstallHandlers() {
  if (handlersInstalled) return;
  sigemptyset(&caughtSignals);
  ForEachSignalToCatch([](int signal, struct sigaction*) {
    struct sigaction found {};
    caught[signal] = sigaction(signal, nullptr, &found) == 0 && !(found.sa_flags & SA_SIGINFO) &&
                     found.sa_handler == SIG_DFL;
    if (!caught[signal]) return;
    foundActions[signal] = found;
    sigaddset(&caughtSignals, signal);
  });
  void (*handlers[])(int) = {OnEndingSignal, OnStopSignal, OnContinue};
  struct sigaction* actions[] = {&endingAction, &stopAction, &continueAction};
  for (int i = 0; i < 3; ++i) {
    *actions[i] = {};
    actions[i]->sa_handler = handlers[i];
    actions[i]->sa_mask = caughtSignals;
    actions[i]->sa_flags = SA_ONSTACK;
  }
  continued = 0;
  ForEachSignalToCatch([](int signal, struct sigaction* action) {
    if (caught[signal]) sigaction(signal, action, nullptr);
  });
  handlersInstalled = true;
}

void RemoveHandlers() {
  if (!handlersInstalled) return;
  ForEachSignalToCatch([](int signal, struct sigaction*) {
    if (caught[signal]) sigaction(signal, &foundActions[signal], nullptr);
    caught[signal] = false;
  });
  handlersInstalled = false;
}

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

// Makes the terminal raw, or raw again after a stop: an interrupted call is
// made again, and after a stop the settings are looked at anew (a shell may
// have changed them meanwhile).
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

// Puts the found settings back, with the caught signals blocked so that no
// handler comes in between.  A refused restore is made once more: one failed
// call must not leave the terminal raw; the failure is still reported.
ApiRet RestoreTerminal() {
  sigset_t before;
  sigprocmask(SIG_BLOCK, &caughtSignals, &before);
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

ApiRet BeginRawMode() {
  if (TerminalScripted()) return NO_ERROR;
  ApiRet rc = NO_ERROR;
  if (!OpenTerminal(&rc)) return rc;
  InstallHandlers();
  if (!TakeTerminalRaw(&rc)) {
    RestoreTerminal();
    RemoveHandlers();
  }
  return rc;
}

// The settings back, then the signals' own dispositions: a signal that came
// meanwhile is delivered to them once unblocked.
ApiRet EndRawMode() {
  if (TerminalScripted()) return NO_ERROR;
  sigset_t before;
  sigprocmask(SIG_BLOCK, &caughtSignals, &before);
  ApiRet rc = RestoreTerminal();
  RemoveHandlers();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return rc;
}

constexpr int kNoByte = -1;      // none came in the time allowed
constexpr int kReadFailed = -2;  // none can come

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

// Waits up to `timeoutMs` (forever when negative) for a byte.  The wait
// unblocks the caught signals only inside ppoll, so that a stop between the
// check of the terminal's settings and the wait is seen before waiting.
int ReadByte(int timeoutMs, ApiRet* rc) {
  if (pendingByte >= 0) {
    int byte = pendingByte;
    pendingByte = -1;
    return byte;
  }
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
    sigprocmask(SIG_BLOCK, &caughtSignals, &before);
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

// Scan codes of the extended keys, by the final byte of their sequence (the
// introducer '[' or 'O' first).  A sequence that is cut short, too long for
// the buffer or numbered beyond every key is an unknown key.  None is 0, so
// that the scan code read after an extended key is never taken for another.
constexpr uint8_t kUnknownKeyScan = 0x01;
// The byte 0 (Ctrl-Space, Ctrl-@) has no character: an extended key with the
// scan code of the key that carries '@'.
constexpr uint8_t kCtrlAtScan = 0x03;
constexpr int kLargestKeyNumber = 999;

uint8_t ScanOfSequence(const unsigned char* sequence, int length) {
  unsigned char last = sequence[length - 1];
  switch (last) {
    case 'A': return 0x48;  // up
    case 'B': return 0x50;  // down
    case 'C': return 0x4D;  // right
    case 'D': return 0x4B;  // left
    case 'H': return 0x47;  // home
    case 'F': return 0x4F;  // end
    case 'P': return 0x3B;  // F1 (SS3 P)
    case 'Q': return 0x3C;
    case 'R': return 0x3D;
    case 'S': return 0x3E;
    default: break;
  }
  if (last != '~' || length < 2) return kUnknownKeyScan;
  int number = 0;
  for (int i = 1; i < length - 1 && sequence[i] >= '0' && sequence[i] <= '9'; ++i) {
    number = number * 10 + (sequence[i] - '0');
    if (number > kLargestKeyNumber) return kUnknownKeyScan;
  }
  switch (number) {
    case 2: return 0x52;  // insert
    case 3: return 0x53;  // delete
    case 5: return 0x49;  // page up
    case 6: return 0x51;  // page down
    case 15: return 0x3F;  // F5
    default: return kUnknownKeyScan;
  }
}

uint32_t NowMs() {
  timespec ts = Now();
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Reads one key; false when none came (no wait, rc NO_ERROR) or none can
// come (rc the error).
bool ReadKeyFromTerminal(KeyInfo* key, bool wait, ApiRet* rc) {
  *rc = NO_ERROR;
  int byte = ReadByte(wait ? -1 : 0, rc);
  if (byte < 0) return false;
  std::memset(key, 0, sizeof *key);
  key->status = kKeyFinal;
  key->time = NowMs();
  if (byte == 0) {
    key->scan = kCtrlAtScan;
    return true;
  }
  if (byte != kEscape) {
    key->character = static_cast<uint8_t>(byte);
    return true;
  }
  // An escape sequence: ESC, then '[' or 'O', then parameter and intermediate
  // bytes (0x20 to 0x3F) and a final byte (0x40 to 0x7E).
  int next = ReadByte(kSequenceWaitMs, rc);
  if (next == kReadFailed) return false;
  if (next != '[' && next != 'O') {
    key->character = kEscape;  // a lone escape key; what followed it is the next key
    if (next >= 0) pendingByte = next;
    return true;
  }
  unsigned char sequence[16];
  int length = 0;
  bool tooLong = false;
  sequence[length++] = static_cast<unsigned char>(next);
  for (;;) {
    int c = ReadByte(kSequenceWaitMs, rc);
    if (c == kReadFailed) return false;
    if (c == kNoByte) break;  // cut short
    if (c < 0x20 || c > 0x7E) {
      pendingByte = c;  // not part of a sequence: the next key
      break;
    }
    if (length < static_cast<int>(sizeof sequence))
      sequence[length++] = static_cast<unsigned char>(c);
    else
      tooLong = true;  // taken, not kept
    if (c >= 0x40) break;  // the final byte
  }
  key->character = 0;
  key->scan = tooLong ? kUnknownKeyScan : ScanOfSequence(sequence, length);
  return true;
}

// Reads the next key from the terminal into `pending`; false when none came
// (no wait, rc NO_ERROR) or none can come (rc the error).
bool ReadPendingKey(bool wait, ApiRet* rc) {
  bool held = rawHolds > 0;
  *rc = held ? NO_ERROR : BeginRawMode();
  if (*rc != NO_ERROR) return false;
  bool got = ReadKeyFromTerminal(&pending, wait, rc);
  if (!held) {
    ApiRet restored = EndRawMode();
    if (*rc == NO_ERROR) *rc = restored;
  } else if (*rc != NO_ERROR) {
    RestoreTerminal();  // a failed read leaves the terminal as found; the next read takes it again
  }
  pendingKey = got && *rc == NO_ERROR;
  return pendingKey;
}

// The next key, taken or (`take` false) left for the next call.  An extended
// key is taken in two reads: the character 0 with its scan code, then the
// scan code as the character of the next key (its scan field holds it too),
// so that a reader of characters, which takes one more key after a 0, takes
// the scan code and not the key typed next.
ApiRet ReadKeyRaw(KeyInfo* key, bool wait, bool take) {
  if (!pendingKey) {
    ApiRet rc = NO_ERROR;
    if (!ReadPendingKey(wait, &rc)) {
      std::memset(key, 0, sizeof *key);
      return rc;
    }
  }
  *key = pending;
  if (!take) return NO_ERROR;
  pendingKey = key->character == 0;
  if (pendingKey) pending.character = pending.scan;  // the second read
  return NO_ERROR;
}

}  // namespace

void RestoreKeyboardTerminalBeforeEnding() {
  int savedErrno = errno;
  RestoreInHandler();
  errno = savedErrno;
}

ApiRet KbdCharIn(KeyInfo* key, uint16_t wait, uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0) return ERROR_KBD_INVALID_HANDLE;
  return ReadKeyRaw(key, wait == IO_WAIT, true);
}

ApiRet KbdPeek(KeyInfo* key, uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0) return ERROR_KBD_INVALID_HANDLE;
  return ReadKeyRaw(key, false, false);
}

ApiRet KbdGetStatus(KeyboardStatus* status, uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0 || status->size < sizeof(KeyboardStatus)) return ERROR_KBD_INVALID_HANDLE;
  ApiRet rc = NO_ERROR;
  if (!OpenTerminal(&rc)) return rc;
  std::memset(status, 0, sizeof *status);
  status->size = sizeof(KeyboardStatus);
  return NO_ERROR;
}

ApiRet KbdHoldRawMode(uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0) return ERROR_KBD_INVALID_HANDLE;
  if (rawHolds > 0) {
    ++rawHolds;
    return NO_ERROR;
  }
  ApiRet rc = BeginRawMode();
  if (rc == NO_ERROR) rawHolds = 1;
  return rc;
}

ApiRet KbdReleaseRawMode(uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0 || rawHolds == 0) return ERROR_KBD_INVALID_HANDLE;
  if (--rawHolds > 0) return NO_ERROR;
  return EndRawMode();
}

}  // namespace rt
