// The trap repairs of AArch64.  Its division does not trap and it has no
// overflow or bound-check trap instructions: compiled code calls the checked
// divisions and the runtime checks instead, so no repair is ever asked for.

#include "platform/trap_repairs.h"

#include "platform/division_fixup.h"

namespace rt {

bool CompleteDivisionByOne(ContextRecord*) { return false; }

void SkipOverflowTrap(ContextRecord*) {}

bool SkipBoundInstruction(ContextRecord*, int32_t*) { return false; }

}  // namespace rt
