// What the rest of the platform layer needs of the processor, for i386: the
// stack pointer, the step from a machine frame to its caller's stack level,
// and the (absent) red zone; the debugger trap and the x87 unit's control
// word (x86/x87_control.h).
#pragma once

#include <cstdint>

#include "platform/x86/x87_control.h"

namespace rt {

// The i386 System V convention has no red zone: nothing below the stack
// pointer belongs to the interrupted code.
inline constexpr uintptr_t kRedZone = 0;

// A machine frame address lies this far below the frame's canonical frame
// address: the saved frame pointer and the return address.
inline constexpr uintptr_t kFrameAddressToTop = 8;

// The stack pointer of a procedure's first instruction lies this far below a
// 16-byte aligned top: the alignment and a return slot.
inline constexpr uintptr_t kEntryStackOffset = 16 + 4;

// The processor runs 32-bit code: 0x40-0x4F are one-byte increments and
// decrements, not prefixes, and 0x67 selects 16-bit addressing.
inline constexpr bool kSixtyFourBitCode = false;

[[gnu::always_inline]] inline char* MachineStackPointer() {
  char* sp;
  asm volatile("mov %%esp, %0" : "=r"(sp));
  return sp;
}

}  // namespace rt
