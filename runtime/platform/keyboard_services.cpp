// The keyboard services: a key at a time from the raw terminal
// (raw_terminal.h, with terminal_signals.h), decoded by key_decoding.h; the
// raw mode taken for each read or held across reads.

#include "platform/keyboard_services.h"

#include <signal.h>

#include <cstring>

#include "platform/failure_seam.h"
#include "platform/key_decoding.h"
#include "platform/raw_terminal.h"
#include "platform/stack_margin.h"
#include "platform/terminal_signals.h"

namespace rt {

namespace {

int rawHolds;          // KbdHoldRawMode calls not yet released
bool pendingKey;       // the next key, already read: KbdPeek's, or an extended key's scan code
KeyInfo pending;

ApiRet BeginRawMode() {
  if (TerminalScripted()) return NO_ERROR;
  ApiRet rc = NO_ERROR;
  if (!OpenTerminal(&rc)) return rc;
  CatchTerminalSignals();
  if (!TakeTerminalRaw(&rc)) {
    RestoreTerminal();
    ReleaseTerminalSignals();
  }
  return rc;
}

// The settings back, then the signals' own dispositions: a signal that came
// meanwhile is delivered to them once unblocked.
ApiRet EndRawMode() {
  if (TerminalScripted()) return NO_ERROR;
  sigset_t before;
  sigprocmask(SIG_BLOCK, &TerminalSignals(), &before);
  ApiRet rc = RestoreTerminal();
  ReleaseTerminalSignals();
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return rc;
}

// Reads the next key from the terminal into `pending`; false when none came
// (no wait, rc NO_ERROR) or none can come (rc the error).
bool ReadPendingKey(bool wait, ApiRet* rc) {
  bool held = rawHolds > 0;
  *rc = held ? NO_ERROR : BeginRawMode();
  if (*rc != NO_ERROR) return false;
  bool got = ReadKey(&pending, wait, rc);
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
