// The x86-64 pieces of the system handler's tests: register values, a
// division instruction and the floating-point state of a context record.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/os_exceptions.h"

namespace test {

// The value of the hand-over register before the handler displaces it.
inline constexpr uintptr_t kDisplacedValue = 0x5151'6262'7373'8484;

// Below the interrupted stack pointer, which the resume code never touches:
// the red zone.
inline constexpr uintptr_t kUntouchedBelowStack = 128;

// divq 8(%rsp), and the register that receives its remainder.
inline const std::vector<uint8_t> kDivisionInstruction = {0x48, 0xF7, 0x74, 0x24, 0x08};
inline void SetRemainderRegister(rt::ContextRecord* c, uintptr_t value) { c->rdx = value; }
inline uintptr_t RemainderRegister(const rt::ContextRecord& c) { return c.rdx; }

// The registers that a bound instruction may check: EAX 0x11 (above the low
// half something else), ECX 0x22, EDX -3, EBX 0x44, EBP 0x55, ESI 0x66,
// EDI 0x77.
inline void SetBoundRegisters(rt::ContextRecord* c) {
  c->rax = 0x1111'0000'0000'0011;
  c->rcx = 0x22;
  c->rdx = 0xFFFF'FFFF'FFFF'FFFD;  // -3 in the low half
  c->rbx = 0x44;
  c->rbp = 0x55;
  c->rsi = 0x66;
  c->rdi = 0x77;
}

// A pending x87 state, and whether the context still holds it or was reset.
inline void SetPendingFloatingPointState(rt::ContextRecord* c) {
  c->floatingPoint.statusWord = 0x38A5;
  c->floatingPoint.abridgedTag = 0xC0;
}
inline bool HoldsPendingFloatingPointState(const rt::ContextRecord& c) {
  return c.floatingPoint.statusWord == 0x38A5 && c.floatingPoint.abridgedTag == 0xC0;
}
inline bool HoldsResetFloatingPointState(const rt::ContextRecord& c) {
  return c.floatingPoint.statusWord == 0 && c.floatingPoint.abridgedTag == 0;
}

}  // namespace test
