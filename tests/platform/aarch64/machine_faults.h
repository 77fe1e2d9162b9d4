// The processor faults of the fault tests on AArch64, written into the
// calling compiled procedure.  Neither the division nor the floating-point
// unit traps: the division goes through the checked division and the real
// arithmetic is followed by the floating-point check, as compiled code does
// it.  There is no register stack, no trace flag that user code may set and
// no unmasked vector exception.
#pragma once

#include <cstdint>

#include "kzrt/kzrt.h"

namespace test {

inline constexpr bool kMachineDivisionTraps = false;
inline constexpr bool kMachineHasFloatingStack = false;
inline constexpr bool kMachineHasSingleStep = false;
inline constexpr bool kMachineHasUnmaskedSimd = false;
inline constexpr bool kMachineHasTrapInstructions = false;
// The resume code returns through the system, needing no stack below the
// interrupted stack pointer.
inline constexpr bool kMachineReturnsThroughAStackWord = false;
// The stack pointer is 16-byte aligned whenever it addresses memory.
inline constexpr uintptr_t kMachineStackAlignment = 16;

// No address is outside the architecture's reach the way a non-canonical
// one is on x86: an address beyond the 48-bit space is one more unmapped
// address (and qemu reports it as 0).  The row is left out.
inline constexpr bool kMachineHasNonCanonical = false;
inline constexpr uintptr_t kNonCanonicalAddress = 0;
inline constexpr int32_t kNonCanonicalInformation = 0;

[[gnu::always_inline]] inline void MachineRead(uintptr_t address) {
  uint32_t value;
  asm volatile("ldr %w0, [%1]" : "=r"(value) : "r"(address) : "memory");
}

[[gnu::always_inline]] inline void MachineWrite(uintptr_t address) {
  asm volatile("str wzr, [%0]" : : "r"(address) : "memory");
}

[[gnu::always_inline]] inline int32_t MachineDivide(int32_t dividend, int32_t divisor) {
  return static_cast<int32_t>(kz_divide_int32(dividend, divisor).quotient);
}

inline volatile double machineZero = 0.0, machineOne = 1.0, machineResult;
inline volatile double machineLargest = 1.7976931348623157e+308, machineTiny = 1e-300;

[[gnu::always_inline]] inline void MachineFloatDivideByZero() {
  machineResult = machineOne / machineZero;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void MachineFloatOverflow() {
  machineResult = machineLargest * machineLargest;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void MachineFloatInvalid() {
  machineResult = machineZero / machineZero;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void MachineFloatStack() {}

[[gnu::always_inline]] inline void MachineFloatUnderflowAndPrecision() {
  machineResult = machineTiny * machineTiny;
  machineResult = machineOne / 3.0;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void MachineSingleStep() {}
[[gnu::always_inline]] inline void MachineUnmaskedSimdDivide() {}

}  // namespace test
