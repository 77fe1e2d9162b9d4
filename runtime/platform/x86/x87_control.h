// What x86-64 and i386 share of arch/machine.h: the breakpoint trap and the
// x87 unit's control word.
#pragma once

#include <cstdint>

namespace rt {

// The breakpoint trap, with `argument` in the register in which a debugger
// (and the test of the trap) finds it: (E/R)DI, the first argument's on
// x86-64.
[[gnu::always_inline]] inline void MachineBreakpoint(void* argument) {
  asm volatile("int3" : : "D"(argument) : "memory");
}

// Resets the x87 unit and returns its control word.
[[gnu::always_inline]] inline uint16_t ResetFloatingPointUnit() {
  uint16_t word;
  asm volatile("fninit\n\tfnstcw %0" : "=m"(word));
  return word;
}

[[gnu::always_inline]] inline void LoadFloatingPointControl(uint16_t word) {
  asm volatile("fldcw %0" : : "m"(word));
}

[[gnu::always_inline]] inline uint16_t StoreFloatingPointControl() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

// The x87 unit reports its unmasked exceptions itself, as faults: none is
// ever left pending in its flags for the runtime to find.
inline uint32_t TakePendingFloatingFault() { return 0; }

}  // namespace rt
