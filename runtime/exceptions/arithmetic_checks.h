// The runtime checks that compiled code calls where 32-bit code used the
// overflow and bound-check trap instructions, which 64-bit mode lacks, and
// the checked divisions for processors whose division does not trap.  They
// raise what the traps raised; a continued report returns to the compiled
// code, which goes on with the value it had.
#pragma once

#include <cstdint>
#include <limits>

#include "exceptions/exception_codes.h"
#include "frames/frames.h"

namespace rt {

// Range-check kinds, bits 16 to 18 of a compiled frame's marker: what a
// failed range check in that procedure reports.
enum RangeCheckKind : uint32_t {
  kRangeAssignment = 0,        // ExcepOrdinalValue, ExcepAssignStatement
  kRangeDiscriminant = 1,      // ExcepActualDiscriminant
  kRangeValueParameter = 2,    // ExcepOrdinalValue, ExcepValueParameter
  kRangeInputValue = 3,        // ExcepOrdinalValue, ExcepInputValue
  kRangeArrayIndex = 4,        // ExcepArrayIndex
  kRangeStringIndex = 5,       // ExcepStringIndex
  kRangeOrdinal = 6,           // ExcepOrdinalValue (6 and 7)
};

// The marker of a compiled procedure whose range checks report `kind`.
constexpr uint32_t RangeCheckMarker(uint32_t kind, uint32_t marker = kStandardMarker) {
  return (marker & ~kMarkerRangeKindMask) | ((kind << kMarkerRangeKindShift) & kMarkerRangeKindMask);
}

struct RangeCheckReport {
  ExceptionCode code;
  ExceptionQualifier qualifier;
};

// The code and qualifier of a failed range check in a frame with `marker`.
RangeCheckReport RangeCheckFor(uint32_t marker);

// ExcepIntegerOverflow (no qualifier, severity 0, no information) at the
// place in compiled code that called it.
[[gnu::noinline]] void RaiseIntegerOverflow();

// Raises the range-check exception of the calling compiled procedure, with
// `value` as information, unless lower <= value <= upper.
[[gnu::noinline]] void CheckRange(int32_t value, int32_t lower, int32_t upper);

// The code and qualifier word (severity 1) that a floating-point exception
// of the unit (XCPT_FLOAT_*) reports; false for one that is not reported.
struct FloatingFaultReport {
  ExceptionCode code;
  uint16_t qualifierWord;
};
bool ReportOfFloatingFault(uint32_t number, FloatingFaultReport* report);

// Where the floating-point unit does not trap, compiled code calls this after
// its real arithmetic, where the x87 would have reported a fault: the
// exception whose flag is pending and unmasked is raised at the compiled
// caller, with no information, and the flags are cleared (the repair of a
// floating-point fault).  Nothing happens where the unit traps.
[[gnu::noinline]] void CheckFloatingPoint();

// ExcepIllegalValue with ExcepDivZero (severity 0, no information) at the
// compiled code that called the division routine that calls it.
[[gnu::noinline, gnu::cold]] void RaiseDivisionByZero();

// A division as the processor's trapping division does it (the checked
// division entries, for processors whose division does not trap): a divisor
// of 0, or a quotient that does not fit (the least value divided by -1),
// raises ExcepIllegalValue with ExcepDivZero at the compiled caller;
// continued, the division is one by 1: the dividend, and remainder 0.
// Otherwise the quotient rounded toward zero and the remainder.
template <class Result, class T>
[[gnu::always_inline]] inline Result CheckedDivide(T dividend, T divisor) {
  bool overflows = std::numeric_limits<T>::is_signed && divisor == T(-1) &&
                   dividend == std::numeric_limits<T>::min();
  if (divisor == 0 || overflows) [[unlikely]] {
    RaiseDivisionByZero();
    return {dividend, 0};
  }
  return {dividend / divisor, dividend % divisor};
}

}  // namespace rt
