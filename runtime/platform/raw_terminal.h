// The key reader's terminal (/dev/tty): taken raw, without echo and with
// the signal keys off, and put back as found on every path, from signal
// handlers too; its bytes read one at a time.
#pragma once

#include "platform/os_services.h"

namespace rt {

// Opens the terminal once; false, with the error, when there is none.
bool OpenTerminal(ApiRet* rc);

// Makes the terminal raw, or raw again after a stop: an interrupted call is
// made again, and after a stop the settings are looked at anew (a shell may
// have changed them meanwhile).
bool TakeTerminalRaw(ApiRet* rc);

// Puts the found settings back, with the terminal signals blocked so that
// no handler comes in between; the failure of the restore, or NO_ERROR.
ApiRet RestoreTerminal();

// In a signal handler: puts the found settings back when a read changed
// them, or was changing them and the change took effect.  Async-signal-safe;
// errno is kept.
void RestoreTerminalInHandler();

// From a signal handler: the process was continued after a stop, so the
// settings must be looked at again before the next read.
void NoteTerminalContinued();
void ForgetTerminalContinued();

inline constexpr int kNoByte = -1;      // none came in the time allowed
inline constexpr int kReadFailed = -2;  // none can come

// Waits up to `timeoutMs` (forever when negative) for a byte, raw; the byte,
// or kNoByte, or kReadFailed with the error.
int ReadTerminalByte(int timeoutMs, ApiRet* rc);

}  // namespace rt
