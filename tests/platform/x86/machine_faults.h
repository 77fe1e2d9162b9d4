// The processor faults of the fault tests on x86, written into the calling
// compiled procedure: the accesses, the trapping division and the x87
// faults, which the unit reports at the fwait that follows (the registers are
// freed afterwards, since a continued fault leaves them empty).
#pragma once

#include <cstdint>

#if defined(__x86_64__)
#define RT_TEST_STACK_POINTER "rsp"
#else
#define RT_TEST_STACK_POINTER "esp"
#endif

namespace test {

// What the processor has.
inline constexpr bool kMachineDivisionTraps = true;
inline constexpr bool kMachineHasFloatingStack = true;
inline constexpr bool kMachineHasSingleStep = true;
inline constexpr bool kMachineHasUnmaskedSimd = true;
// The trap instructions INTO and BOUND exist in 32-bit code only.
inline constexpr bool kMachineHasTrapInstructions = sizeof(void*) == 4;
// The resume code of i386 returns through a word below the interrupted stack
// pointer (x86-64 through IRETQ): a fault whose stack pointer lies at the
// lower end of the line cannot be continued there.
inline constexpr bool kMachineReturnsThroughAStackWord = sizeof(void*) == 4;
// The stack pointer may lie anywhere a word is aligned.
inline constexpr uintptr_t kMachineStackAlignment = sizeof(void*);

// A non-canonical address: a protection fault, which tells no address.  A
// 32-bit address space has none.
inline constexpr bool kMachineHasNonCanonical = sizeof(void*) == 8;
inline constexpr uintptr_t kNonCanonicalAddress = static_cast<uintptr_t>(uint64_t{0x8000'0000'0000'0008});
inline constexpr int32_t kNonCanonicalInformation = 0;

[[gnu::always_inline]] inline void MachineRead(uintptr_t address) {
  int32_t value;
  asm volatile("movl (%1), %0" : "=r"(value) : "r"(address) : "memory");
}

[[gnu::always_inline]] inline void MachineWrite(uintptr_t address) {
  asm volatile("movl $1, (%0)" : : "r"(address) : "memory");
}

[[gnu::always_inline]] inline int32_t MachineDivide(int32_t dividend, int32_t divisor) {
  int32_t quotient = dividend, remainder;
  asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(divisor) : "cc");
  return quotient;
}

inline const float kFloatZero = 0.0f;
inline const long double kLargestExtended = 1.18973149535723176502e+4932L;

[[gnu::always_inline]] inline void MachineFloatDivideByZero() {
  asm volatile("fld1\n\tfdivs %0\n\tfwait\n\tffree %%st(0)" : : "m"(kFloatZero) : "memory");
}

[[gnu::always_inline]] inline void MachineFloatOverflow() {
  asm volatile("fldt %0\n\tfmul %%st(0), %%st\n\tfwait\n\tffree %%st(0)" : : "m"(kLargestExtended) : "memory");
}

[[gnu::always_inline]] inline void MachineFloatInvalid() {
  asm volatile("fldz\n\tfdivs %0\n\tfwait\n\tffree %%st(0)" : : "m"(kFloatZero) : "memory");
}

// Nine loads into the eight registers.
[[gnu::always_inline]] inline void MachineFloatStack() {
  asm volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfwait\n\t"
      "ffree %%st(0)\n\tffree %%st(1)\n\tffree %%st(2)\n\tffree %%st(3)\n\t"
      "ffree %%st(4)\n\tffree %%st(5)\n\tffree %%st(6)\n\tffree %%st(7)"
      :
      :
      : "memory");
}

// An underflow and an inexact result, both masked under the runtime's
// control word.
[[gnu::always_inline]] inline void MachineFloatUnderflowAndPrecision() {
  static const long double tiny = 1e-4000L;
  static const float three = 3.0f;
  volatile long double result;
  asm volatile("fldt %1\n\tfmul %%st(0), %%st\n\tfstpt %0\n\tfwait" : "=m"(result) : "m"(tiny));
  asm volatile("fld1\n\tfdivs %1\n\tfstpt %0\n\tfwait" : "=m"(result) : "m"(three));
}

// The trap flag set: a single-step trap after the next instruction.
[[gnu::always_inline]] inline void MachineSingleStep() {
  asm volatile("pushf\n\torl $0x100, (%%" RT_TEST_STACK_POINTER ")\n\tpopf\n\tnop\n\tnop" : : : "memory", "cc");
}

// An SSE division by zero with that exception unmasked.
[[gnu::always_inline]] inline void MachineUnmaskedSimdDivide() {
  uint32_t mxcsr = 0x1F80 & ~0x200u;
  float value = 1.0f, zero = 0.0f;
  asm volatile("ldmxcsr %1\n\tdivss %2, %0" : "+x"(value) : "m"(mxcsr), "x"(zero));
}

}  // namespace test
