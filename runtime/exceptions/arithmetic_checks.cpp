#include "exceptions/arithmetic_checks.h"

#include "exceptions/raise.h"

namespace rt {

namespace {

constexpr RangeCheckReport kRangeChecks[8] = {
    {ExcepOrdinalValue, ExcepAssignStatement}, {ExcepActualDiscriminant, ExcepNoQualifier},
    {ExcepOrdinalValue, ExcepValueParameter},  {ExcepOrdinalValue, ExcepInputValue},
    {ExcepArrayIndex, ExcepNoQualifier},       {ExcepStringIndex, ExcepNoQualifier},
    {ExcepOrdinalValue, ExcepNoQualifier},     {ExcepOrdinalValue, ExcepNoQualifier},
};

}  // namespace

RangeCheckReport RangeCheckFor(uint32_t marker) {
  return kRangeChecks[(marker & kMarkerRangeKindMask) >> kMarkerRangeKindShift];
}

void RaiseIntegerOverflow() {
  RaiseAtCaller(ExcepIntegerOverflow, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
}

void CheckRange(int32_t value, int32_t lower, int32_t upper) {
  if (value >= lower && value <= upper) return;
  // The frame of the compiled procedure that made the check decides.
  RangeCheckReport report = RangeCheckFor(currentFrame != nullptr ? currentFrame->marker : 0);
  RaiseAtCaller(report.code, QualifierWord(report.qualifier, 0), value, __builtin_frame_address(0));
}

void RaiseDivisionByZero() {
  RaiseAtCaller(ExcepIllegalValue, QualifierWord(ExcepDivZero, 0), 0, __builtin_frame_address(0));
}

}  // namespace rt
