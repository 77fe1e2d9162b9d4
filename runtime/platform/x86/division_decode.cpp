// The division instructions of x86-64 and i386; i386 has no REX prefixes
// (its 0x40-0x4F are one-byte increments and decrements).

#include "platform/division_fixup.h"

#include "arch/machine.h"

namespace rt {

namespace {

constexpr uint32_t kMaxInstructionLength = 15;
constexpr uint8_t kOperandSizePrefix = 0x66;
constexpr uint8_t kDivide8 = 0xF6;
constexpr uint8_t kDivide = 0xF7;
constexpr uint8_t kModRmDiv = 6;
constexpr uint8_t kModRmIdiv = 7;
constexpr uint8_t kRexW = 0x08;

bool IsLegacyPrefix(uint8_t byte) {
  switch (byte) {
    case 0xF0: case 0xF2: case 0xF3:                          // lock, repne, rep
    case 0x2E: case 0x36: case 0x3E: case 0x26: case 0x64: case 0x65:  // segments
    case 0x66: case 0x67:                                     // operand and address size
      return true;
    default:
      return false;
  }
}

bool IsRex(uint8_t byte) { return (byte & 0xF0) == 0x40; }

// Bytes that follow a ModRM byte: the SIB byte and the displacement.
uint32_t AddressingBytes(uint8_t modrm, const uint8_t* next) {
  uint8_t mod = modrm >> 6, rm = modrm & 7;
  if (mod == 3) return 0;
  uint32_t bytes = 0;
  if (rm == 4) {
    bytes = 1;
    if (mod == 0 && (next[0] & 7) == 5) bytes += 4;  // no base: disp32
  } else if (mod == 0 && rm == 5) {
    bytes = 4;  // disp32 (relative to the instruction in 64-bit mode)
  }
  if (mod == 1) bytes += 1;
  if (mod == 2) bytes += 4;
  return bytes;
}

}  // namespace

bool DecodeDivision(const uint8_t* code, DivisionInstruction* instruction) {
  uint32_t at = 0;
  bool operandSize = false;
  uint8_t rex = 0;
  // Prefixes; a REX prefix counts only directly before the opcode.
  for (; at < kMaxInstructionLength; ++at) {
    uint8_t byte = code[at];
    if (IsLegacyPrefix(byte)) {
      if (byte == kOperandSizePrefix) operandSize = true;
      rex = 0;
    } else if (kDecodesRexPrefixes && IsRex(byte)) {
      rex = byte;
    } else {
      break;
    }
  }
  if (at + 2 > kMaxInstructionLength) return false;
  uint8_t opcode = code[at];
  if (opcode != kDivide8 && opcode != kDivide) return false;
  uint8_t modrm = code[at + 1];
  uint8_t operation = (modrm >> 3) & 7;
  if (operation != kModRmDiv && operation != kModRmIdiv) return false;
  uint32_t length = at + 2 + AddressingBytes(modrm, code + at + 2);
  if (length > kMaxInstructionLength) return false;
  instruction->length = static_cast<uint8_t>(length);
  instruction->isSigned = operation == kModRmIdiv;
  if (opcode == kDivide8)
    instruction->operandBits = 8;
  else if (rex & kRexW)
    instruction->operandBits = 64;
  else
    instruction->operandBits = operandSize ? 16 : 32;
  return true;
}

}  // namespace rt
