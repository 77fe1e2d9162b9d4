// The state of the floating-point unit that the runtime's real arithmetic
// expects: control word 0x0372 (64-bit significand, rounding to nearest;
// invalid operation, division by zero and overflow unmasked).
#pragma once

#include <cstdint>

namespace rt {

// 0 until InitFloatingPoint has run, then the control word it loaded.
extern uint16_t savedControlWord;

inline constexpr uint16_t kControlWordMask = 0xFFF2;  // unmask IM, ZM, OM

// Sets the unit up once; later calls do nothing.
void InitFloatingPoint();

}  // namespace rt
