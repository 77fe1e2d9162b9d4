// The processor's faults of `rtprobe fault` on AArch64, whose division and
// floating-point unit do not trap: compiled code divides through the checked
// division and calls the floating-point check after its real arithmetic.
// There is no register stack, so no stack fault.

#include <cstdint>

#include "kzrt/kzrt.h"
#include "frames/frames.h"
#include "probe_faults.h"

namespace probe {

namespace {

volatile int32_t zeroDivisor = 0;
volatile double zero = 0.0;
volatile double one = 1.0;
volatile double largest = 1.7976931348623157e+308;
volatile double result;

}  // namespace

RT_PROCEDURE int32_t DivideByZero(int32_t dividend) {
  RT_ENTER(frame, rt::kStandardMarker);
  auto quotient = static_cast<int32_t>(kz_divide_int32(dividend, zeroDivisor).quotient);
  RT_LEAVE(frame);
  return quotient;
}

RT_PROCEDURE void FloatDivideByZero() {
  RT_ENTER(frame, rt::kStandardMarker);
  result = one / zero;
  kz_check_floating_point();
  RT_LEAVE(frame);
}

RT_PROCEDURE void FloatOverflow() {
  RT_ENTER(frame, rt::kStandardMarker);
  result = largest * largest;
  kz_check_floating_point();
  RT_LEAVE(frame);
}

RT_PROCEDURE void FloatInvalid() {
  RT_ENTER(frame, rt::kStandardMarker);
  result = zero / zero;
  kz_check_floating_point();
  RT_LEAVE(frame);
}

const Fault* const kMachineOnlyFaults = nullptr;
const size_t kMachineOnlyFaultCount = 0;

}  // namespace probe
