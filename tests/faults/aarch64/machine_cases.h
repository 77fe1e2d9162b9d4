// The AArch64 pieces of the fault tests.  Neither the division nor the
// floating-point unit traps: the division goes through the checked division
// and real arithmetic is followed by the floating-point check, as compiled
// code does it, each inlined into the compiled procedure that faults.  There
// is no register stack, no trace flag that user code sets, no unmasked
// vector exception and no non-canonical address; the trap instructions of
// 32-bit code and the completion of a division do not exist.
#pragma once

#include <cstdint>
#include <vector>

#include "kzrt/kzrt.h"
#include "platform/os_exceptions.h"

namespace test {

// What the processor has, as the x86 targets have it all.
inline constexpr bool kMachineDivisionTraps = false;
inline constexpr bool kMachineHasTrapInstructions = false;
inline constexpr bool kMachineHasFloatingStack = false;
inline constexpr bool kMachineHasSingleStep = false;
inline constexpr bool kMachineHasUnmaskedSimd = false;
// An address beyond the 48-bit space is one more unmapped address (and qemu
// reports it as 0).
inline constexpr bool kMachineHasNonCanonical = false;

// The value of the hand-over register (x0) before the handler displaces it.
inline constexpr uintptr_t kDisplacedValue = 0x5151'6262'7373'8484;

// No red zone: the hand-over block may lie just below the stack pointer.
inline constexpr uintptr_t kUntouchedBelowStack = 0;

// sdiv w0, w1, w2 (it never traps), and the register that would hold a
// remainder.
inline const std::vector<uint8_t> kDivisionInstruction = {0x20, 0x0c, 0xc2, 0x1a};
inline void SetRemainderRegister(rt::ContextRecord* c, uintptr_t value) { c->x[1] = value; }
inline uintptr_t RemainderRegister(const rt::ContextRecord& c) { return c.x[1]; }

inline void SetBoundRegisters(rt::ContextRecord*) {}

// Pending flags in FPSR (and QC, which is no exception flag), and whether the
// context still holds them or had its exception flags cleared.
inline constexpr uint32_t kPendingFpsr = 0x0800'009F;
inline void SetPendingFloatingPointState(rt::ContextRecord* c) { c->floatingPoint.fpsr = kPendingFpsr; }
inline bool HoldsPendingFloatingPointState(const rt::ContextRecord& c) {
  return c.floatingPoint.fpsr == kPendingFpsr;
}
inline bool HoldsResetFloatingPointState(const rt::ContextRecord& c) {
  return c.floatingPoint.fpsr == 0x0800'0000;
}

[[gnu::always_inline]] inline void LoadFrom(uintptr_t address) {
  uint32_t value;
  asm volatile("ldr %w0, [%1]" : "=r"(value) : "r"(address) : "memory");
}

[[gnu::always_inline]] inline void StoreTo(uintptr_t address) {
  asm volatile("str wzr, [%0]" : : "r"(address) : "memory");
}

inline volatile int32_t machineZeroDivisor = 0;

// The quotient when it is continued.
[[gnu::always_inline]] inline int32_t DivideByZero(int32_t dividend) {
  return static_cast<int32_t>(kz_divide_int32(dividend, machineZeroDivisor).quotient);
}

inline volatile double machineZero = 0.0, machineOne = 1.0, machineResult;
inline volatile double machineLargest = 1.7976931348623157e+308, machineTiny = 1e-300;

[[gnu::always_inline]] inline void FloatDivideByZero() {
  machineResult = machineOne / machineZero;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void FloatOverflow() {
  machineResult = machineLargest * machineLargest;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void FloatInvalid() {
  machineResult = machineZero / machineZero;
  kz_check_floating_point();
}

[[gnu::always_inline]] inline void FloatStackFault() {}

// An underflow and an inexact result, which the runtime's control word masks.
[[gnu::always_inline]] inline void FloatUnderflowAndPrecision() {
  machineResult = machineTiny * machineTiny;
  machineResult = machineOne / 3.0;
  kz_check_floating_point();
}

}  // namespace test
