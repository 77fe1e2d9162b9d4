// What x86-64 and i386 share in reading a fault: the processor's trap
// numbers, the page-fault error code and the x87 status word.
#pragma once

#include <cstdint>

#include "platform/os_exceptions.h"
#include "platform/signal_context.h"

namespace rt {

// The trap of a processor trap number, as the signal context holds it.
inline MachineTrap X86Trap(uint32_t trapNumber) {
  switch (trapNumber) {
    case 0:
      return MachineTrap::DivideError;
    case 1:
      return MachineTrap::SingleStep;
    case 3:
      return MachineTrap::Breakpoint;
    case 4:
      return MachineTrap::Overflow;
    case 5:
      return MachineTrap::BoundRange;
    case 13:
      return MachineTrap::ProtectionFault;
    case 14:
      return MachineTrap::PageFault;
    case 19:
      return MachineTrap::SimdFloatingPoint;
    default:
      return MachineTrap::Other;
  }
}

// The fault of a trap number and, for a page fault, the error code's access
// kind (bit 1: a write).
inline MachineFault X86Fault(uint32_t trapNumber, uintptr_t errorCode) {
  constexpr uintptr_t kPageFaultWrite = 0x2;
  MachineFault fault;
  fault.trap = X86Trap(trapNumber);
  if (fault.trap == MachineTrap::PageFault)
    fault.accessKind = (errorCode & kPageFaultWrite) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
  return fault;
}

// The exception number of an x87 fault, from the exceptions that the status
// word holds and the control word leaves unmasked; 0 when none is pending.
inline uint32_t X87FaultNumber(uint16_t statusWord, uint16_t controlWord) {
  constexpr uint16_t kInvalid = 0x01, kDenormal = 0x02, kZeroDivide = 0x04, kOverflow = 0x08,
                     kUnderflow = 0x10, kPrecision = 0x20, kExceptionBits = 0x3F, kStackFault = 0x40;
  uint16_t pending = statusWord & ~controlWord & kExceptionBits;
  if (pending & kInvalid)
    return (statusWord & kStackFault) ? XCPT_FLOAT_STACK_CHECK : XCPT_FLOAT_INVALID_OPERATION;
  if (pending & kZeroDivide) return XCPT_FLOAT_DIVIDE_BY_ZERO;
  if (pending & kDenormal) return XCPT_FLOAT_DENORMAL_OPERAND;
  if (pending & kOverflow) return XCPT_FLOAT_OVERFLOW;
  if (pending & kUnderflow) return XCPT_FLOAT_UNDERFLOW;
  if (pending & kPrecision) return XCPT_FLOAT_INEXACT_RESULT;
  return 0;
}

}  // namespace rt
