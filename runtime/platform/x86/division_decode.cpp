// The division instructions of x86-64 and i386.

#include "platform/x86/division_decode.h"

namespace rt {

namespace {

constexpr uint8_t kDivide8 = 0xF6;
constexpr uint8_t kDivide = 0xF7;
constexpr uint8_t kModRmDiv = 6;
constexpr uint8_t kModRmIdiv = 7;
constexpr uint8_t kRexW = 0x08;

}  // namespace

bool DecodeDivision(const uint8_t* code, DivisionInstruction* instruction, CodeWidth width) {
  InstructionPrefixes prefixes = ReadPrefixes(code, width);
  uint32_t at = prefixes.length;
  // The opcode and ModRM must both fit in the 15 bytes; this also rejects a run of nothing but
  // prefixes.
  if (at + 2 > kMaxInstructionLength) return false;
  uint8_t opcode = code[at];
  if (opcode != kDivide8 && opcode != kDivide) return false;
  const uint8_t* modrm = code + at + 1;
  uint8_t operation = (modrm[0] >> 3) & 7;
  if (operation != kModRmDiv && operation != kModRmIdiv) return false;
  // F7 7D FC has no prefix and a one-byte displacement, so 0 + 2 + 1 gives 3.
  uint32_t length = at + 2 + AddressingBytes(modrm, SixteenBitAddressing(prefixes, width));
  if (length > kMaxInstructionLength) return false;
  instruction->length = static_cast<uint8_t>(length);
  instruction->isSigned = operation == kModRmIdiv;
  // The F6 opcode stays 8-bit whatever the prefixes; otherwise REX.W is tested before 66 because
  // it overrides it: in 64-bit code 66 48 F7 F9 is 64-bit.
  if (opcode == kDivide8)
    instruction->operandBits = 8;
  else if (prefixes.rex & kRexW)
    instruction->operandBits = 64;
  else
    instruction->operandBits = prefixes.operandSize ? 16 : 32;
  return true;
}

}  // namespace rt
