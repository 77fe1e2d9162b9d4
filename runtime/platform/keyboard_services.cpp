// Keys from /dev/tty in raw mode.  The terminal's settings are restored on
// every path, also when a signal ends the process during the read.

#include "platform/stack_margin.h"
#include "platform/keyboard_services.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

namespace rt {

namespace {

constexpr int kEscape = 0x1B;
constexpr int kSequenceWaitMs = 50;  // the rest of an escape sequence follows at once
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU};

int terminal = -1;
termios savedSettings;
volatile sig_atomic_t settingsChanged;
struct sigaction savedActions[sizeof kEndingSignals / sizeof kEndingSignals[0]];

bool pendingKey;
KeyInfo pending;

void RestoreTerminal() {
  if (settingsChanged) {
    tcsetattr(terminal, TCSANOW, &savedSettings);
    settingsChanged = 0;
  }
}

// A signal that ends the process during the read: the terminal first, then
// the signal's own action.
void OnEndingSignal(int signal) {
  RestoreTerminal();
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    if (kEndingSignals[i] == signal) sigaction(signal, &savedActions[i], nullptr);
  raise(signal);
}

bool OpenTerminal() {
  if (terminal >= 0) return true;
  terminal = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  return terminal >= 0;
}

bool EnterRawMode() {
  if (tcgetattr(terminal, &savedSettings) != 0) return false;
  struct sigaction action {};
  action.sa_handler = OnEndingSignal;
  // On the alternate stack: the kernel cannot grow the program's stack
  // through its guard page while it writes a signal frame.
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &action, &savedActions[i]);
  termios raw = savedSettings;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  settingsChanged = 1;
  if (tcsetattr(terminal, TCSANOW, &raw) != 0) {
    settingsChanged = 0;
    return false;
  }
  return true;
}

void LeaveRawMode() {
  RestoreTerminal();
  for (size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i)
    sigaction(kEndingSignals[i], &savedActions[i], nullptr);
}

// Waits up to `timeoutMs` (forever when negative) for a byte.
int ReadByte(int timeoutMs) {
  for (;;) {
    pollfd fd{terminal, POLLIN, 0};
    int ready = poll(&fd, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return -1;
    unsigned char byte;
    ssize_t n = read(terminal, &byte, 1);
    if (n == 1) return byte;
    if (n < 0 && errno == EINTR) continue;
    return -2;  // end of input or an error: no key will come
  }
}

// Scan codes of the extended keys, by the final byte of their sequence.
uint8_t ScanOfSequence(const unsigned char* sequence, int length) {
  if (length == 0) return 0;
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
  if (last == '~' && length >= 2) {
    int number = 0;
    for (int i = 1; i < length - 1 && sequence[i] >= '0' && sequence[i] <= '9'; ++i)
      number = number * 10 + (sequence[i] - '0');
    switch (number) {
      case 2: return 0x52;  // insert
      case 3: return 0x53;  // delete
      case 5: return 0x49;  // page up
      case 6: return 0x51;  // page down
      case 15: return 0x3F;  // F5
      default: return 0x01;
    }
  }
  return 0x01;
}

uint32_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(ts.tv_sec * 1000 + ts.tv_nsec / 1000000);
}

// Reads one key; false when none came (no wait) or none can come.
bool ReadKeyFromTerminal(KeyInfo* key, bool wait, ApiRet* rc) {
  *rc = NO_ERROR;
  int byte = ReadByte(wait ? -1 : 0);
  if (byte == -1 && !wait) return false;
  if (byte < 0) {
    *rc = ERROR_KBD_INVALID_HANDLE;
    return false;
  }
  std::memset(key, 0, sizeof *key);
  key->status = kKeyFinal;
  key->time = NowMs();
  if (byte != kEscape) {
    key->character = static_cast<uint8_t>(byte);
    return true;
  }
  // An escape sequence: ESC, then '[' or 'O', then parameters and a final byte.
  unsigned char sequence[16];
  int length = 0;
  int next = ReadByte(kSequenceWaitMs);
  if (next < 0 || (next != '[' && next != 'O')) {
    key->character = kEscape;  // a lone escape key
    if (next >= 0) {
      pendingKey = true;
      pending = KeyInfo{static_cast<uint8_t>(next), 0, kKeyFinal, 0, 0, key->time};
    }
    return true;
  }
  sequence[length++] = static_cast<unsigned char>(next);
  while (length < static_cast<int>(sizeof sequence)) {
    int c = ReadByte(kSequenceWaitMs);
    if (c < 0) break;
    sequence[length++] = static_cast<unsigned char>(c);
    if (c >= 0x40 && c <= 0x7E && length > 1) break;  // the final byte
  }
  key->character = 0;
  key->scan = ScanOfSequence(sequence, length);
  return true;
}

ApiRet ReadKeyRaw(KeyInfo* key, bool wait, bool keep) {
  if (pendingKey) {
    *key = pending;
    pendingKey = keep;
    return NO_ERROR;
  }
  if (!OpenTerminal()) return ERROR_KBD_INVALID_HANDLE;
  if (!EnterRawMode()) return ERROR_KBD_INVALID_HANDLE;
  ApiRet rc;
  bool got = ReadKeyFromTerminal(key, wait, &rc);
  LeaveRawMode();
  if (rc != NO_ERROR) return rc;
  if (!got) {
    std::memset(key, 0, sizeof *key);
    return NO_ERROR;
  }
  if (keep) {
    pending = *key;
    pendingKey = true;
  }
  return NO_ERROR;
}

}  // namespace

ApiRet KbdCharIn(KeyInfo* key, uint16_t wait, uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0) return ERROR_KBD_INVALID_HANDLE;
  return ReadKeyRaw(key, wait == IO_WAIT, false);
}

ApiRet KbdPeek(KeyInfo* key, uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0) return ERROR_KBD_INVALID_HANDLE;
  return ReadKeyRaw(key, false, true);
}

ApiRet KbdGetStatus(KeyboardStatus* status, uint16_t handle) {
  PrepareStackForSystemCall();
  if (handle != 0 || status->size < sizeof(KeyboardStatus)) return ERROR_KBD_INVALID_HANDLE;
  if (!OpenTerminal()) return ERROR_KBD_INVALID_HANDLE;
  std::memset(status, 0, sizeof *status);
  status->size = sizeof(KeyboardStatus);
  return NO_ERROR;
}

}  // namespace rt
