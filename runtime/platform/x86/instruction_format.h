// The parts of an x86 instruction that the trap repairs decode: the legacy
// prefixes, REX (64-bit code only) and the bytes that follow the ModRM byte,
// whose form the address size decides.
#pragma once

#include <cstdint>

#include "arch/machine.h"

namespace rt {

// The code the processor runs.  In 32-bit code (i386) 40-4F are increments
// and decrements and the address-size prefix selects 16-bit addressing; in
// 64-bit code (x86-64) 40-4F are REX prefixes and the address-size prefix
// selects 32-bit addressing, whose form is that of 64-bit addressing.
enum class CodeWidth : uint8_t { Bits32, Bits64 };
inline constexpr CodeWidth kNativeCodeWidth = kSixtyFourBitCode ? CodeWidth::Bits64 : CodeWidth::Bits32;

inline constexpr uint32_t kMaxInstructionLength = 15;

struct InstructionPrefixes {
  uint32_t length = 0;       // the bytes before the opcode
  bool operandSize = false;  // 66
  bool addressSize = false;  // 67
  uint8_t rex = 0;           // the REX prefix directly before the opcode, or 0
};

inline bool IsLegacyPrefix(uint8_t byte) {
  switch (byte) {
    case 0xF0: case 0xF2: case 0xF3:                                   // lock, repne, rep
    case 0x2E: case 0x36: case 0x3E: case 0x26: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67:                                              // operand and address size
      return true;
    default:
      return false;
  }
}

// The prefixes at `code`, read up to the opcode or the longest instruction;
// a REX prefix counts only directly before the opcode.
inline InstructionPrefixes ReadPrefixes(const uint8_t* code, CodeWidth width) {
  InstructionPrefixes prefixes;
  for (; prefixes.length < kMaxInstructionLength; ++prefixes.length) {
    uint8_t byte = code[prefixes.length];
    if (IsLegacyPrefix(byte)) {
      if (byte == 0x66) prefixes.operandSize = true;
      if (byte == 0x67) prefixes.addressSize = true;
      prefixes.rex = 0;
    } else if (width == CodeWidth::Bits64 && (byte & 0xF0) == 0x40) {
      prefixes.rex = byte;
    } else {
      break;
    }
  }
  return prefixes;
}

// Whether the memory operand uses 16-bit addressing: ModRM without SIB.
inline bool SixteenBitAddressing(const InstructionPrefixes& prefixes, CodeWidth width) {
  return width == CodeWidth::Bits32 && prefixes.addressSize;
}

// The bytes that follow the ModRM byte at `modrm`: the SIB byte and the
// displacement.
inline uint32_t AddressingBytes(const uint8_t* modrm, bool sixteenBitAddressing) {
  uint8_t mod = modrm[0] >> 6, rm = modrm[0] & 7;
  if (mod == 3) return 0;
  if (sixteenBitAddressing) {
    // mod 0 with r/m 6 is a 16-bit address alone; mod 1 and 2 add 8 or 16 bits.
    if (mod == 0) return rm == 6 ? 2 : 0;
    return mod == 1 ? 1 : 2;
  }
  uint32_t bytes = 0;
  if (rm == 4) {
    bytes = 1;                                       // SIB
    if (mod == 0 && (modrm[1] & 7) == 5) bytes += 4;  // no base: a 32-bit displacement
  } else if (mod == 0 && rm == 5) {
    bytes = 4;  // a 32-bit displacement (relative to the instruction in 64-bit code)
  }
  if (mod == 1) bytes += 1;
  if (mod == 2) bytes += 4;
  return bytes;
}

}  // namespace rt
