// The trap instructions of 32-bit x86 code: INTO, one byte, and BOUND (62 /r
// with a memory operand, the pair of bounds; 66 makes it compare a 16-bit
// register with 16-bit bounds).  BOUND's length, prefixes and addressing
// included, and the register it checks, in ModRM order EAX, ECX, EDX, EBX,
// ESP, EBP, ESI, EDI.  Both exist in 32-bit code only, so whatever the
// process, a bound trap comes from 32-bit code and is decoded as such.
#pragma once

#include <cstdint>

#include "platform/x86/instruction_format.h"

namespace rt {

inline constexpr uint32_t kOverflowTrapLength = 1;
inline constexpr uint8_t kBoundOpcode = 0x62;

struct BoundInstruction {
  uint8_t length;
  uint8_t checkedRegister;
  uint8_t operandBits;  // 16 or 32
};

// Decodes the bound instruction at `code`; false for any other opcode.
inline bool DecodeBound(const uint8_t* code, BoundInstruction* bound) {
  constexpr CodeWidth kWidth = CodeWidth::Bits32;
  InstructionPrefixes prefixes = ReadPrefixes(code, kWidth);
  if (prefixes.length + 2 > kMaxInstructionLength || code[prefixes.length] != kBoundOpcode) return false;
  const uint8_t* modrm = code + prefixes.length + 1;
  uint32_t length = prefixes.length + 2 + AddressingBytes(modrm, SixteenBitAddressing(prefixes, kWidth));
  if (length > kMaxInstructionLength) return false;
  *bound = {static_cast<uint8_t>(length), static_cast<uint8_t>((modrm[0] >> 3) & 7),
            static_cast<uint8_t>(prefixes.operandSize ? 16 : 32)};
  return true;
}

// The checked value, of the instruction's operand size, from the value of
// its register.
inline int32_t BoundCheckedValue(const BoundInstruction& bound, int32_t registerValue) {
  return bound.operandBits == 16 ? static_cast<int16_t>(registerValue) : registerValue;
}

}  // namespace rt
