// The processor faults of x86-64 and i386 as compiled code meets them, for
// the fault tests: each inlined into the compiled procedure that faults, so
// that the fault lies in that procedure's code.  The x87 faults are reported
// at the fwait that follows the faulting instruction; the registers are
// freed afterwards, since a continued fault leaves them empty.
#pragma once

#include <cstdint>

namespace test {

// What the processor has: every fault of the tests.
inline constexpr bool kMachineDivisionTraps = true;
inline constexpr bool kMachineHasTrapInstructions = true;
inline constexpr bool kMachineHasFloatingStack = true;
inline constexpr bool kMachineHasSingleStep = true;
inline constexpr bool kMachineHasUnmaskedSimd = true;
inline constexpr bool kMachineHasNonCanonical = true;

inline constexpr float kFloatZero = 0.0f;
inline constexpr long double kLargest = 1.18973149535723176502e+4932L;

[[gnu::always_inline]] inline void LoadFrom(uintptr_t address) {
  asm volatile("movl (%0), %%eax" : : "r"(address) : "eax", "memory");
}

[[gnu::always_inline]] inline void StoreTo(uintptr_t address) {
  asm volatile("movl $1, (%0)" : : "r"(address) : "memory");
}

// An integer division by zero as compiled code does it (no C++ operation
// divides by zero); the quotient when it is continued.
[[gnu::always_inline]] inline int32_t DivideByZero(int32_t dividend) {
  int32_t quotient = dividend, remainder, divisor = 0;
  asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(divisor) : "cc");
  return quotient;
}

[[gnu::always_inline]] inline void FloatDivideByZero() {
  asm volatile("fld1\n\tfdivs %0\n\tfwait\n\tffree %%st(0)" : : "m"(kFloatZero));
}

[[gnu::always_inline]] inline void FloatOverflow() {
  asm volatile("fldt %0\n\tfmul %%st(0), %%st\n\tfwait\n\tffree %%st(0)" : : "m"(kLargest));
}

[[gnu::always_inline]] inline void FloatInvalid() {
  asm volatile("fldz\n\tfdivs %0\n\tfwait\n\tffree %%st(0)" : : "m"(kFloatZero));
}

[[gnu::always_inline]] inline void FloatStackFault() {
  asm volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfwait\n\t"
      "ffree %%st(0)\n\tffree %%st(1)\n\tffree %%st(2)\n\tffree %%st(3)\n\t"
      "ffree %%st(4)\n\tffree %%st(5)\n\tffree %%st(6)\n\tffree %%st(7)"
      :
      :
      : "memory");
}

// An underflow and an inexact result, which the runtime's control word masks.
[[gnu::always_inline]] inline void FloatUnderflowAndPrecision() {
  static const long double tiny = 1e-4000L;
  static const float three = 3.0f;
  volatile long double result;
  asm volatile("fldt %1\n\tfmul %%st(0), %%st\n\tfstpt %0\n\tfwait" : "=m"(result) : "m"(tiny));
  asm volatile("fld1\n\tfdivs %1\n\tfstpt %0\n\tfwait" : "=m"(result) : "m"(three));
}

}  // namespace test
