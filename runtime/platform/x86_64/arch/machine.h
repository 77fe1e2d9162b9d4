// What the rest of the platform layer needs of the processor, for x86-64:
// the stack pointer, the step from a machine frame to its caller's stack
// level, and the red zone; the debugger trap and the x87 unit's control word
// (x86/x87_control.h).
#pragma once

#include <cstdint>

#include "platform/x86/x87_control.h"

namespace rt {

// Below the stack pointer: the red zone of leaf code, which a fault or a
// jump target may still be using.
inline constexpr uintptr_t kRedZone = 128;

// A machine frame address (the saved frame pointer's slot) lies this far
// below the frame's canonical frame address: the saved frame pointer and the
// return address.
inline constexpr uintptr_t kFrameAddressToTop = 16;

// The stack pointer of a procedure's first instruction lies this far below a
// 16-byte aligned top: the alignment and a return slot.
inline constexpr uintptr_t kEntryStackOffset = 16 + 8;

// The processor runs 64-bit code: 40-4F are REX prefixes (the decoders of
// x86/instruction_format.h).
inline constexpr bool kSixtyFourBitCode = true;

[[gnu::always_inline]] inline char* MachineStackPointer() {
  char* sp;
  asm volatile("mov %%rsp, %0" : "=r"(sp));
  return sp;
}

}  // namespace rt
