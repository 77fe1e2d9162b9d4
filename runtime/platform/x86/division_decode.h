// The division instructions of x86 (F6 and F7 with ModRM reg 6, div, or 7,
// idiv), for completing a faulted one as a division by one.
#pragma once

#include <cstdint>

#include "platform/x86/instruction_format.h"

namespace rt {

struct DivisionInstruction {
  uint8_t length;       // bytes, prefixes included
  uint8_t operandBits;  // 8, 16, 32 or 64
  bool isSigned;        // idiv rather than div
};

// Decodes the div or idiv instruction at `code` (legacy prefixes, REX in
// 64-bit code, the opcode, ModRM, SIB and displacement).  Returns false for
// any other instruction.
bool DecodeDivision(const uint8_t* code, DivisionInstruction* instruction, CodeWidth width = kNativeCodeWidth);

}  // namespace rt
