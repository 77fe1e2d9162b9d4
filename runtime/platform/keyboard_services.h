// The keyboard: one key at a time from the terminal, raw, without echo and
// with the signal keys off (Ctrl-C arrives as code 3).  The terminal's
// settings are restored on every path; a signal that ends or stops the
// process during the read finds them restored first, and after a stop the
// read goes on in raw mode.
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

// The key record of KbdCharIn and KbdPeek.
struct [[gnu::packed]] KeyInfo {
  uint8_t character;  // 0 for an extended key
  uint8_t scan;       // the key's scan code; that of an extended key
  uint8_t status;     // kKeyFinal when the record holds a key
  uint8_t nlsShift;
  uint16_t shiftState;
  uint32_t time;      // milliseconds
};
static_assert(sizeof(KeyInfo) == 10);

struct KeyboardStatus {
  uint16_t size;  // 10
  uint16_t mask;
  uint16_t turnAroundCharacter;
  uint16_t interimFlags;
  uint16_t shiftState;
};
static_assert(sizeof(KeyboardStatus) == 10);

inline constexpr uint8_t kKeyFinal = 0x40;
inline constexpr uint16_t IO_WAIT = 0;
inline constexpr uint16_t IO_NOWAIT = 1;
inline constexpr ApiRet ERROR_KBD_INVALID_HANDLE = 439;

// Waits for a key (IO_WAIT) or takes one only when typed (IO_NOWAIT; status
// 0 when none is waiting).  A terminal escape sequence of a function or
// cursor key, and the byte 0, is one extended key, taken in two calls: the
// first gives the character 0 and the key's scan code (never 0), the next
// gives that scan code as its character and its scan code.  Without a
// terminal the call fails.
ApiRet KbdCharIn(KeyInfo* key, uint16_t wait, uint16_t handle);
// The next key without taking it, without waiting; status 0 when none is
// waiting.
ApiRet KbdPeek(KeyInfo* key, uint16_t handle);
ApiRet KbdGetStatus(KeyboardStatus* status, uint16_t handle);

// Between a hold and its release the terminal stays raw across KbdCharIn
// calls, so that a key typed between two of them is neither echoed nor lost;
// outside a hold each call takes the terminal raw and restores it itself.
// The release restores the terminal; holds nest.  A read that fails within a
// hold restores the terminal too.
ApiRet KbdHoldRawMode(uint16_t handle);
ApiRet KbdReleaseRawMode(uint16_t handle);

}  // namespace rt
