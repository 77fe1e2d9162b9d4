// The per-thread stack of string temporaries.  It grows downwards; `top`
// designates the newest temporary's descriptor.  Compiled code records the
// position and restores it; non-local jumps restore it too.  In the
// sanitizer build the part below the top is poisoned.
#pragma once

#include <cstdint>

#include "lifecycle/frames.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

struct TempStack {
  uint8_t* lower;  // lowest usable byte; null until the region exists
  uint8_t* upper;  // one past the highest byte
  uint8_t* top;    // the newest temporary, or `upper` when there is none
};

extern __thread TempStack tempStack;

using TempMark = uint8_t*;

#if defined(RT_ASAN)
// Moves the top to `top` (null: the empty stack), poisoning what it gives
// back or opening what it takes.
void MoveTempTop(uint8_t* top);
#endif

[[gnu::always_inline]] inline TempMark RecordTempPosition() { return tempStack.top; }
[[gnu::always_inline]] inline void RestoreTempPosition(TempMark mark) {
#if defined(RT_ASAN)
  MoveTempTop(mark);
#else
  tempStack.top = mark;
#endif
}

// Makes room for `bytes` more bytes on top and returns the new top.  When
// the region cannot be had (ExcepAllocationFailure) or is exhausted
// (ExcepStackOverflow), raises at `where` with severity 1 and does not
// return: a handler takes the exception, or the program ends.
uint8_t* ReserveTempBytes(uint32_t bytes, CodeAddress where);

// The same for a runtime routine that reserves on behalf of compiled code:
// the exception position is found from the routine's machine frame, and
// only when the reservation fails.
uint8_t* ReserveTempBytesFor(uint32_t bytes, void* entryFrame);

// Releases `bytes` bytes from the top.
[[gnu::always_inline]] inline void ReleaseTempBytes(uint32_t bytes) {
#if defined(RT_ASAN)
  MoveTempTop(tempStack.top + bytes);
#else
  tempStack.top += bytes;
#endif
}

}  // namespace rt
