// The bound instruction of x86 (one-byte opcode, ModRM, no prefixes): its
// length and the register it checks, in ModRM order EAX, ECX, EDX, EBX, ESP,
// EBP, ESI, EDI.
#pragma once

#include <cstdint>

namespace rt {

struct BoundInstruction {
  uint8_t length;
  uint8_t checkedRegister;
};

inline BoundInstruction DecodeBound(const uint8_t* code) {
  uint8_t modrm = code[1];
  uint8_t reg = (modrm >> 3) & 7, mod = modrm >> 6, rm = modrm & 7;
  uint8_t length = 2;
  if (rm == 4 && mod != 3) length += 1;
  if (mod == 0 && rm == 5) length += 4;
  if (mod == 1) length += 1;
  if (mod == 2) length += 4;
  return {length, reg};
}

inline constexpr uint32_t kOverflowTrapLength = 1;

}  // namespace rt
