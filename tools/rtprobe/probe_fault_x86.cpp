// The processor faults of `rtprobe fault` on x86-64 and i386, in compiled
// procedures:
//
//   divzero              1234 divided by 0; writes `quotient N` when continued
//   float-divzero        x87 division of 1 by 0
//   float-overflow       x87 square of the largest value
//   float-invalid        x87 division of 0 by 0
//   float-stack          nine x87 loads
//   breakpoint           a breakpoint trap
//
// and on i386, where compiled code may use the trap instructions:
//
//   int-overflow-trap    2147483647 + 1, then the overflow trap (INTO)
//   range-trap KIND VALUE  the bound check 1 <= VALUE <= 10 (BOUND) in a
//                        procedure whose marker has range-check kind KIND
//
// Both report what int-overflow and range-check report.

#include <cstdint>

#include "exceptions/arithmetic_checks.h"
#include "lifecycle/frames.h"
#include "probe_commands.h"
#include "probe_faults.h"

namespace probe {

namespace {

constexpr int32_t kDividend = 1234;

volatile int32_t zeroDivisor = 0;
const float kFloatZero = 0.0f;
const long double kLargest = 1.18973149535723176502e+4932L;

// The division as compiled code does it (a division by zero is no C++
// operation).
RT_PROCEDURE int32_t Divide(int32_t dividend) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t quotient = dividend, remainder;
  asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(zeroDivisor) : "cc");
  RT_LEAVE(frame);
  return quotient;
}

// The x87 faults are reported at the fwait that follows the faulting
// instruction; the registers are freed afterwards, since a continued fault
// leaves them empty.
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

RT_PROCEDURE void Breakpoint() {
  RT_ENTER(frame, rt::kStandardMarker);
  asm volatile("int3" : : : "memory");
  RT_LEAVE(frame);
}

#if defined(__i386__)
volatile int32_t largest = 2147483647;
constexpr int32_t kRangeLower = 1;
constexpr int32_t kRangeUpper = 10;

RT_PROCEDURE int32_t AddTrapped(int32_t a, int32_t b) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t sum = a;
  asm volatile("addl %1, %0\n\tinto" : "+r"(sum) : "r"(b) : "cc");
  RT_LEAVE(frame);
  return sum;
}

// BOUND compares a register with the pair of bounds in memory.
RT_PROCEDURE void BoundInRange(uint32_t kind, int32_t value) {
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  static const int32_t bounds[2] = {kRangeLower, kRangeUpper};
  asm volatile("boundl %0, %1" : : "r"(value), "m"(bounds) : "memory");
  RT_LEAVE(frame);
}
#endif

}  // namespace

const Fault kMachineFaults[] = {
    {"divzero", 0,
     [](char**) {
       int32_t quotient = Divide(kDividend);
       PutError("quotient ");
       PutErrorNumber(quotient);
       PutError("\r\n");
     }},
    {"float-divzero", 0, [](char**) { FloatDivideByZero(); }},
    {"float-overflow", 0, [](char**) { FloatOverflow(); }},
    {"float-invalid", 0, [](char**) { FloatInvalid(); }},
    {"float-stack", 0, [](char**) { FloatStack(); }},
    {"breakpoint", 0, [](char**) { Breakpoint(); }},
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
const size_t kMachineFaultCount = sizeof kMachineFaults / sizeof kMachineFaults[0];

}  // namespace probe
