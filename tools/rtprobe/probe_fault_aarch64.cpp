// The processor faults of `rtprobe fault` on AArch64, in compiled
// procedures.  Neither the division nor the floating-point unit traps:
// compiled code divides through the checked division and calls the
// floating-point check after its real arithmetic, and the runtime raises what
// the x86 traps raise.  There is no register stack, so no stack fault.
//
//   divzero              1234 divided by 0; writes `quotient N` when continued
//   float-divzero        division of 1 by 0
//   float-overflow       square of the largest value
//   float-invalid        division of 0 by 0
//   breakpoint           the runtime's debugger trap (brk)

#include <cstdint>

#include "kzrt/kzrt.h"
#include "lifecycle/frames.h"
#include "platform/machine.h"
#include "probe_faults.h"

namespace probe {

namespace {

constexpr int32_t kDividend = 1234;

volatile int32_t zeroDivisor = 0;
volatile double zero = 0.0;
volatile double one = 1.0;
volatile double largest = 1.7976931348623157e+308;
volatile double result;

RT_PROCEDURE int32_t Divide(int32_t dividend) {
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

RT_PROCEDURE void Breakpoint() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::MachineBreakpoint(nullptr);
  RT_LEAVE(frame);
}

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
    {"breakpoint", 0, [](char**) { Breakpoint(); }},
};
const size_t kMachineFaultCount = sizeof kMachineFaults / sizeof kMachineFaults[0];

}  // namespace probe
