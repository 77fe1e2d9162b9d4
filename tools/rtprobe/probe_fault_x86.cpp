// The processor's faults of `rtprobe fault` on x86: the trapping division,
// the i386 trap instructions and the x87 faults, which the unit reports at the fwait that follows the
// faulting instruction; the registers are freed afterwards, since a
// continued fault leaves them empty.

#include <cstdint>

#include "exceptions/arithmetic_checks.h"
#include "lifecycle/frames.h"
#include "probe_commands.h"
#include "probe_faults.h"

namespace probe {

namespace {

volatile int32_t zeroDivisor = 0;
const float kFloatZero = 0.0f;
const long double kLargest = 1.18973149535723176502e+4932L;

// Nine loads into the eight registers.
RT_PROCEDURE void FloatStack() {
  RT_ENTER(frame, rt::kStandardMarker);
  asm volatile(
      "fld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfld1\n\tfwait\n\t"
      "ffree %%st(0)\n\tffree %%st(1)\n\tffree %%st(2)\n\tffree %%st(3)\n\t"
      "ffree %%st(4)\n\tffree %%st(5)\n\tffree %%st(6)\n\tffree %%st(7)"
      :
      :
      : "memory");
  RT_LEAVE(frame);
}

#if defined(__i386__)
// The trap instructions of 32-bit compiled code: INTO after an overflowing
// addition, BOUND against a pair of bounds in memory.
volatile int32_t largest = 2147483647;

RT_PROCEDURE int32_t AddTrapped(int32_t a, int32_t b) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t sum = a;
  asm volatile("addl %1, %0\n\tinto" : "+r"(sum) : "r"(b) : "cc");
  RT_LEAVE(frame);
  return sum;
}

RT_PROCEDURE void BoundInRange(uint32_t kind, int32_t value) {
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  static const int32_t bounds[2] = {1, 10};
  asm volatile("boundl %0, %1" : : "r"(value), "m"(bounds) : "memory");
  RT_LEAVE(frame);
}
#endif

const Fault kOnlyHere[] = {
    {"float-stack", 0, [](char**) { FloatStack(); }},
#if defined(__i386__)
    {"int-overflow-trap", 0, [](char**) { AddTrapped(largest, 1); }},
    {"range-trap", 2,
     [](char** arguments) {
       int32_t kind, value;
       if (!NumberArgument(arguments[0], &kind) || !NumberArgument(arguments[1], &value)) return;
       BoundInRange(static_cast<uint32_t>(kind) & 7, value);
     }},
#endif
};

}  // namespace

// The division as compiled code does it (a division by zero is no C++
// operation).
RT_PROCEDURE int32_t DivideByZero(int32_t dividend) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t quotient = dividend, remainder;
  asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(zeroDivisor) : "cc");
  RT_LEAVE(frame);
  return quotient;
}

RT_PROCEDURE void FloatDivideByZero() {
  RT_ENTER(frame, rt::kStandardMarker);
  asm volatile("fld1\n\tfdivs %0\n\tfwait\n\tffree %%st(0)" : : "m"(kFloatZero) : "memory");
  RT_LEAVE(frame);
}

RT_PROCEDURE void FloatOverflow() {
  RT_ENTER(frame, rt::kStandardMarker);
  asm volatile("fldt %0\n\tfmul %%st(0), %%st\n\tfwait\n\tffree %%st(0)" : : "m"(kLargest) : "memory");
  RT_LEAVE(frame);
}

RT_PROCEDURE void FloatInvalid() {
  RT_ENTER(frame, rt::kStandardMarker);
  asm volatile("fldz\n\tfdivs %0\n\tfwait\n\tffree %%st(0)" : : "m"(kFloatZero) : "memory");
  RT_LEAVE(frame);
}

const Fault* const kMachineOnlyFaults = kOnlyHere;
const size_t kMachineOnlyFaultCount = sizeof kOnlyHere / sizeof kOnlyHere[0];

}  // namespace probe
