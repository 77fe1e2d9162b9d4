// What the rest of the platform layer needs of the processor, for AArch64:
// the stack pointer, the (absent) red zone, the debugger trap, and the
// floating-point unit as the runtime sets it up.
#pragma once

#include <cstdint>

namespace rt {

// AAPCS64 on Linux has no red zone: nothing below the stack pointer belongs
// to the interrupted code.
inline constexpr uintptr_t kRedZone = 0;

// GCC places the frame record (x29, x30) below a frame's locals, so no fixed
// step leads from a machine frame address to the frame's canonical frame
// address: 0 says so, and the frame's top is bounded by its caller's frame
// record instead (CallerStackLevel).
inline constexpr uintptr_t kFrameAddressToTop = 0;

// A procedure's first instruction runs with the stack pointer at a 16-byte
// aligned top: no return slot is pushed.  The 16 bytes hold the hand-over
// words that the ending call is given.
inline constexpr uintptr_t kEntryStackOffset = 16;

[[gnu::always_inline]] inline char* MachineStackPointer() {
  char* sp;
  asm volatile("mov %0, sp" : "=r"(sp));
  return sp;
}

// A brk trap leaves the pc at the instruction (signal_context.h).
#define RT_BREAKPOINT_STOPS_AT_TRAP 1

// The immediate of the runtime's debugger trap.
inline constexpr uint32_t kDebuggerTrapImmediate = 0xF000;

// The breakpoint trap, with `argument` in x0, where a debugger (and the test
// of the trap) finds it.
[[gnu::always_inline]] inline void MachineBreakpoint(void* argument) {
  register void* x0 asm("x0") = argument;
  asm volatile("brk %1" : : "r"(x0), "i"(kDebuggerTrapImmediate) : "memory");
}

// There is no x87 unit.  The runtime keeps the control word that its real
// arithmetic is specified with, and gives its rounding control to FPCR; the
// precision control and the exception masks have no counterpart (AArch64
// floating-point exceptions never trap: the runtime looks at the cumulative
// flags instead, TakePendingFloatingFault).
extern uint16_t floatingPointControlWord;

// FPCR as after a reset (round to nearest, no flush to zero, no traps), no
// exception flag set; returns the x87 control word of a reset unit.
uint16_t ResetFloatingPointUnit();
void LoadFloatingPointControl(uint16_t word);
inline uint16_t StoreFloatingPointControl() { return floatingPointControlWord; }

// The exception number of the floating-point exception whose cumulative
// flag is set and which the control word leaves unmasked (invalid operation
// before division by zero before overflow), or 0; clears the flags.
uint32_t TakePendingFloatingFault();

}  // namespace rt
