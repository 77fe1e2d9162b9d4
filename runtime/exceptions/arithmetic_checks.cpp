/*
 * Turns failed range checks, integer overflow, division by zero and pending floating-point faults
 * into exceptions raised through RaiseAtCaller. Two of the checks first look up what to report:
 * CheckRange goes from the current frame's marker through RangeCheckFor to a table, and
 * CheckFloatingPoint maps a fault number through ReportOfFloatingFault. Integer checks report
 * severity 0 and floating-point faults severity 1. The failed range check is the one case that
 * passes a value as information; the others pass 0.
 */
#include "exceptions/arithmetic_checks.h"

#include "exceptions/raise.h"
#include "platform/machine.h"
#include "platform/os_exceptions.h"

namespace rt {

namespace {

// Indexed by RangeCheckKind, so the order must follow that enum: kind 4 selects ExcepArrayIndex.
// The marker field has three bits and can hold 0 to 7, which is why kind 7 has an entry too, equal
// to that of kind 6.
constexpr RangeCheckReport kRangeChecks[8] = {
    {ExcepOrdinalValue, ExcepAssignStatement}, {ExcepActualDiscriminant, ExcepNoQualifier},
    {ExcepOrdinalValue, ExcepValueParameter},  {ExcepOrdinalValue, ExcepInputValue},
    {ExcepArrayIndex, ExcepNoQualifier},       {ExcepStringIndex, ExcepNoQualifier},
    {ExcepOrdinalValue, ExcepNoQualifier},     {ExcepOrdinalValue, ExcepNoQualifier},
};

}  // namespace

RangeCheckReport RangeCheckFor(uint32_t marker) {
  // Masking before the shift drops the marker's other bits, so the index stays within the eight
  // entries without a bounds check. A marker with hex 50000 in this field gives index 5,
  // ExcepStringIndex.
  return kRangeChecks[(marker & kMarkerRangeKindMask) >> kMarkerRangeKindShift];
}

void RaiseIntegerOverflow() {
  // The frame address has to be taken in this function itself, which is declared noinline:
  // inlined, the builtin would yield the frame of the surrounding function instead.
  RaiseAtCaller(ExcepIntegerOverflow, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
}

void CheckRange(int32_t value, int32_t lower, int32_t upper) {
  // Both bounds are inclusive, so with bounds 1 and 10 the values 1 and 10 pass and 11 is
  // reported. If lower exceeds upper, no value passes. With no current frame the marker counts as
  // 0, which reports ExcepOrdinalValue with ExcepAssignStatement.
  if (value >= lower && value <= upper) return;
  // The frame of the compiled procedure that made the check decides.
  RangeCheckReport report = RangeCheckFor(currentFrame != nullptr ? currentFrame->marker : 0);
  RaiseAtCaller(report.code, QualifierWord(report.qualifier, 0), value, __builtin_frame_address(0));
}

void RaiseDivisionByZero() {
  RaiseAtCaller(ExcepIllegalValue, QualifierWord(ExcepDivZero, 0), 0, __builtin_frame_address(0));
}

// The report is written only when the result is true; for other numbers it keeps its old contents,
// so callers must test the result before reading it.
bool ReportOfFloatingFault(uint32_t number, FloatingFaultReport* report) {
  switch (number) {
    case XCPT_FLOAT_DIVIDE_BY_ZERO: *report = {ExcepIllegalValue, QualifierWord(ExcepDivZero, 1)}; return true;
    case XCPT_FLOAT_OVERFLOW: *report = {ExcepFloatingOverflow, QualifierWord(ExcepNoQualifier, 1)}; return true;
    case XCPT_FLOAT_UNDERFLOW: *report = {ExcepFloatingUnderflow, QualifierWord(ExcepNoQualifier, 1)}; return true;
    case XCPT_FLOAT_INVALID_OPERATION:
      *report = {ExcepOSFailure, QualifierWord(ExcepFloatingInvalidOp, 1)};
      return true;
    // Shares its qualifier with the invalid operation above, so the code alone tells the two
    // apart: this fault concerns the register stack of the x87 unit, yet is reported as
    // ExcepStackOverflow.
    case XCPT_FLOAT_STACK_CHECK:
      *report = {ExcepStackOverflow, QualifierWord(ExcepFloatingInvalidOp, 1)};
      return true;
    default: return false;
  }
}

void CheckFloatingPoint() {
  FloatingFaultReport report;
  // The report starts uninitialised, and this early return keeps it from being read when there is
  // no fault to report.
  if (!ReportOfFloatingFault(TakePendingFloatingFault(), &report)) return;
  RaiseAtCaller(report.code, report.qualifierWord, 0, __builtin_frame_address(0));
}

}  // namespace rt
