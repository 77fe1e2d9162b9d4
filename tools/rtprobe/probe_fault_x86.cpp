// The processor's faults of `rtprobe fault` on x86: the trapping division
// and the x87 faults, which the unit reports at the fwait that follows the
// faulting instruction; the registers are freed afterwards, since a
// continued fault leaves them empty.

#include <cstdint>

#include "lifecycle/frames.h"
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

const Fault kOnlyHere[] = {{"float-stack", 0, [](char**) { FloatStack(); }}};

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
