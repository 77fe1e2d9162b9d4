// The trap repairs of x86, for x86-64 and i386: the division completed as a
// division by one in its operand size, the overflow and bound traps skipped.
// The registers are reached through the architecture's register table.

#include "platform/trap_repairs.h"

#include "arch/registers.h"
#include "platform/division_fixup.h"
#include "platform/x86/bound_decode.h"
#include "platform/x86/division_decode.h"

namespace rt {

namespace {

uintptr_t& Register(ContextRecord* context, uint8_t number) { return context->*kGeneralRegisters[number].field; }

uintptr_t& InstructionPointer(ContextRecord* context) { return context->*kInstructionPointer.field; }

const uint8_t* InstructionAt(ContextRecord* context) {
  return reinterpret_cast<const uint8_t*>(InstructionPointer(context));
}

// The low 32 bits of the register that a bound instruction checks (ModRM
// numbering, 32-bit code); the stack and frame pointers are not reported.
int32_t BoundRegister(ContextRecord* context, uint8_t number) {
  if (number == kRegisterSp || number == kRegisterBp) return 0;
  return static_cast<int32_t>(static_cast<uint32_t>(Register(context, number)));
}

}  // namespace

bool CompleteDivisionByOne(ContextRecord* context) {
  DivisionInstruction division;
  if (!DecodeDivision(InstructionAt(context), &division)) return false;
  uintptr_t& ax = Register(context, kRegisterAx);
  uintptr_t& dx = Register(context, kRegisterDx);
  switch (division.operandBits) {
    case 8:  // AX / r/m8: AL = quotient, AH = remainder
      ax &= ~uintptr_t{0xFF00};
      break;
    case 16:  // DX:AX: AX keeps the low half of the dividend, DX = 0
      dx &= ~uintptr_t{0xFFFF};
      break;
    case 32:  // EDX:EAX: 32-bit results clear the upper halves of 64-bit registers
      ax &= uintptr_t{0xFFFFFFFF};
      dx = 0;
      break;
    default:  // RDX:RAX
      dx = 0;
      break;
  }
  InstructionPointer(context) += division.length;
  return true;
}

void SkipOverflowTrap(ContextRecord* context) { InstructionPointer(context) += kOverflowTrapLength; }

bool SkipBoundInstruction(ContextRecord* context, int32_t* checked) {
  BoundInstruction bound;
  if (!DecodeBound(InstructionAt(context), &bound)) return false;
  InstructionPointer(context) += bound.length;
  *checked = BoundCheckedValue(bound, BoundRegister(context, bound.checkedRegister));
  return true;
}

}  // namespace rt
