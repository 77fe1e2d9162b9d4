// The processor's faults of `rtprobe fault` on x86: the trapping division,
// the i386 trap instructions and the x87 faults, which the unit reports at the fwait that follows the
// faulting instruction; the registers are freed afterwards, since a
// continued fault leaves them empty.

#include <cstdint>

#include "exceptions/arithmetic_checks.h"
#include "frames/frames.h"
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

// The same check in the other forms compiled code may give it: the bounds
// addressed by an index register alone (a SIB byte without base, a 32-bit
// displacement), a 16-bit register against 16-bit bounds (operand-size
// prefix), and the bounds through a segment prefix.
const int32_t kBounds[2] = {1, 10};
const int16_t kWordBounds[2] = {1, 10};

RT_PROCEDURE void BoundIndexed(uint32_t kind, int32_t value) {
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  asm volatile("boundl %0, 0(,%1,1)" : : "r"(value), "r"(kBounds) : "memory");
  RT_LEAVE(frame);
}

RT_PROCEDURE void BoundWord(uint32_t kind, int32_t value) {
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  asm volatile("boundw %w0, %1" : : "r"(value), "m"(kWordBounds) : "memory");
  RT_LEAVE(frame);
}

RT_PROCEDURE void BoundThroughSegment(uint32_t kind, int32_t value) {
  RT_ENTER(frame, rt::RangeCheckMarker(kind));
  asm volatile(".byte 0x3e\n\tboundl %0, (%1)" : : "r"(value), "r"(kBounds) : "memory");
  RT_LEAVE(frame);
}

// KIND VALUE as range-trap takes them.
void RunBound(void (*bound)(uint32_t, int32_t), char** arguments) {
  int32_t kind, value;
  if (!NumberArgument(arguments[0], &kind) || !NumberArgument(arguments[1], &value)) return;
  bound(static_cast<uint32_t>(kind) & 7, value);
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
    {"range-trap-indexed", 2, [](char** arguments) { RunBound(BoundIndexed, arguments); }},
    {"range-trap-word", 2, [](char** arguments) { RunBound(BoundWord, arguments); }},
    {"range-trap-segment", 2, [](char** arguments) { RunBound(BoundThroughSegment, arguments); }},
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
