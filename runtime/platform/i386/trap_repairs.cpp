// The trap repairs of i386: the division completed as a division by one in
// its operand size, the overflow and bound traps skipped.

#include "platform/trap_repairs.h"

#include "platform/division_fixup.h"
#include "platform/x86/bound_decode.h"
#include "platform/x86/division_decode.h"

namespace rt {

namespace {

int32_t BoundRegister(const ContextRecord& context, uint8_t index) {
  switch (index) {
    case 0:
      return static_cast<int32_t>(context.eax);
    case 1:
      return static_cast<int32_t>(context.ecx);
    case 2:
      return static_cast<int32_t>(context.edx);
    case 3:
      return static_cast<int32_t>(context.ebx);
    case 6:
      return static_cast<int32_t>(context.esi);
    case 7:
      return static_cast<int32_t>(context.edi);
    default:
      return 0;  // ESP and EBP are not reported
  }
}

}  // namespace

bool CompleteDivisionByOne(ContextRecord* context) {
  DivisionInstruction division;
  if (!DecodeDivision(reinterpret_cast<const uint8_t*>(context->eip), &division)) return false;
  switch (division.operandBits) {
    case 8:  // AX / r/m8: AL = quotient, AH = remainder
      context->eax &= ~uint32_t{0xFF00};
      break;
    case 16:  // DX:AX: AX keeps the low half of the dividend, DX = 0
      context->edx &= ~uint32_t{0xFFFF};
      break;
    default:  // EDX:EAX
      context->edx = 0;
      break;
  }
  context->eip += division.length;
  return true;
}

void SkipOverflowTrap(ContextRecord* context) { context->eip += kOverflowTrapLength; }

bool SkipBoundInstruction(ContextRecord* context, int32_t* checked) {
  BoundInstruction bound;
  if (!DecodeBound(reinterpret_cast<const uint8_t*>(context->eip), &bound)) return false;
  context->eip += bound.length;
  *checked = BoundCheckedValue(bound, BoundRegister(*context, bound.checkedRegister));
  return true;
}

}  // namespace rt
