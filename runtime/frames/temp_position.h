// The per-thread stack of string temporaries, as far as every layer sees it:
// its region and the position of its top.  It grows downwards; `top`
// designates the newest temporary's descriptor.  Compiled code records the
// position and restores it; every transfer of control restores it too.  In
// the sanitizer build the part below the top is poisoned.  Reserving room
// (which may raise) belongs to strings (strings/temp_stack.h).
#pragma once

#include <cstdint>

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

// Releases `bytes` bytes from the top.
[[gnu::always_inline]] inline void ReleaseTempBytes(uint32_t bytes) {
#if defined(RT_ASAN)
  MoveTempTop(tempStack.top + bytes);
#else
  tempStack.top += bytes;
#endif
}

}  // namespace rt
