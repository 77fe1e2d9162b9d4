// The trap repairs of x86-64: the division completed as a division by one in
// its operand size, the overflow and bound traps skipped.

#include "platform/trap_repairs.h"

#include "platform/division_fixup.h"
#include "platform/x86/bound_decode.h"
#include "platform/x86/division_decode.h"

namespace rt {

namespace {

constexpr uint64_t Low(uint32_t bits) { return bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1; }

int32_t Low32(uint64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

int32_t BoundRegister(const ContextRecord& context, uint8_t index) {
  switch (index) {
    case 0:
      return Low32(context.rax);
    case 1:
      return Low32(context.rcx);
    case 2:
      return Low32(context.rdx);
    case 3:
      return Low32(context.rbx);
    case 6:
      return Low32(context.rsi);
    case 7:
      return Low32(context.rdi);
    default:
      return 0;  // ESP and EBP are not reported
  }
}

}  // namespace

bool CompleteDivisionByOne(ContextRecord* context) {
  DivisionInstruction division;
  if (!DecodeDivision(reinterpret_cast<const uint8_t*>(context->rip), &division)) return false;
  switch (division.operandBits) {
    case 8:  // AX / r/m8: AL = quotient, AH = remainder
      context->rax = (context->rax & ~Low(16)) | (context->rax & Low(8));
      break;
    case 16:  // DX:AX: AX keeps the low half of the dividend, DX = 0
      context->rdx &= ~Low(16);
      break;
    case 32:  // EDX:EAX: 32-bit results clear the upper halves
      context->rax &= Low(32);
      context->rdx = 0;
      break;
    default:  // RDX:RAX
      context->rdx = 0;
      break;
  }
  context->rip += division.length;
  return true;
}

void SkipOverflowTrap(ContextRecord* context) { context->rip += kOverflowTrapLength; }

bool SkipBoundInstruction(ContextRecord* context, int32_t* checked) {
  BoundInstruction bound;
  if (!DecodeBound(reinterpret_cast<const uint8_t*>(context->rip), &bound)) return false;
  context->rip += bound.length;
  *checked = BoundCheckedValue(bound, BoundRegister(*context, bound.checkedRegister));
  return true;
}

}  // namespace rt
