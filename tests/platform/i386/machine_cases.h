// The i386 pieces of the system handler's tests: register values, a division
// instruction and the floating-point state of a context record.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os_exceptions.h"

namespace test {

// The value of the hand-over register before the handler displaces it.
inline constexpr uintptr_t kDisplacedValue = 0x5151'6262;

// Below the interrupted stack pointer, which the resume code writes only on
// its way out: the return word.
inline constexpr uintptr_t kUntouchedBelowStack = 4;

// divl 8(%esp), and the register that receives its remainder.
inline const std::vector<uint8_t> kDivisionInstruction = {0xF7, 0x74, 0x24, 0x08};
inline void SetRemainderRegister(rt::ContextRecord* c, uintptr_t value) { c->edx = value; }
inline uintptr_t RemainderRegister(const rt::ContextRecord& c) { return c.edx; }

// The registers that a bound instruction may check: EAX 0x11, ECX 0x22,
// EDX -3, EBX 0x44, EBP 0x55, ESI 0x66, EDI 0x77.
inline void SetBoundRegisters(rt::ContextRecord* c) {
  c->eax = 0x11;
  c->ecx = 0x22;
  c->edx = 0xFFFF'FFFD;
  c->ebx = 0x44;
  c->ebp = 0x55;
  c->esi = 0x66;
  c->edi = 0x77;
}

// A pending x87 state, and whether the context still holds it or was reset
// (in the FSAVE layout: status 0, every tag 3 = empty).
inline void SetPendingFloatingPointState(rt::ContextRecord* c) {
  c->floatingPoint.statusWord = 0x38A5;
  c->floatingPoint.tagWord = 0x0FFF;
}
inline bool HoldsPendingFloatingPointState(const rt::ContextRecord& c) {
  return c.floatingPoint.statusWord == 0x38A5 && c.floatingPoint.tagWord == 0x0FFF;
}
inline bool HoldsResetFloatingPointState(const rt::ContextRecord& c) {
  return c.floatingPoint.statusWord == 0 && c.floatingPoint.tagWord == 0xFFFF;
}

}  // namespace test
