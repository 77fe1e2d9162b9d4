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
// SetTempTop of the sanitizer build: poisons what the move gives back and
// opens what it takes.
void SetTempTopWithShadow(uint8_t* top);
#endif

// Makes `top` (null: the empty stack) the newest temporary's place: the
// bytes between the old top and it are given back when it lies above, taken
// when it lies below.  A result settled in place sets its new top this way.
[[gnu::always_inline]] inline void SetTempTop(uint8_t* top) {
#if defined(RT_ASAN)
  SetTempTopWithShadow(top);
#else
  tempStack.top = top;
#endif
}

[[gnu::always_inline]] inline TempMark RecordTempPosition() { return tempStack.top; }

// Back to a recorded position: the temporaries pushed since are released.
[[gnu::always_inline]] inline void RestoreTempPosition(TempMark mark) { SetTempTop(mark); }

// Releases `bytes` bytes from the top.
[[gnu::always_inline]] inline void ReleaseTempBytes(uint32_t bytes) { SetTempTop(tempStack.top + bytes); }

}  // namespace rt
