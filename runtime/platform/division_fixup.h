// Completing an integer division that faulted (#DE) as a division by one:
// the quotient register receives the dividend (cut to the operand size) and
// the remainder register 0, whatever the divisor operand is.
#pragma once

#include <cstdint>

#include "platform/os_exceptions.h"

namespace rt {

struct DivisionInstruction {
  uint8_t length;       // bytes, prefixes included
  uint8_t operandBits;  // 8, 16, 32 or 64
  bool isSigned;        // idiv rather than div
};

// Decodes the div or idiv instruction at `code` (legacy prefixes, REX, the
// F6/F7 opcode with ModRM reg 6 or 7, SIB and displacement).  Returns false
// for any other instruction.
bool DecodeDivision(const uint8_t* code, DivisionInstruction* instruction);

// Completes the division at the context's instruction address as a division
// by one and advances the address past it.  Returns false, changing nothing,
// when the instruction there is not a division.
bool CompleteDivisionByOne(ContextRecord* context);

}  // namespace rt
