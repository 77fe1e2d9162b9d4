// The repairs of the overflow and bound-check traps, which move the saved
// instruction address past the trap instruction (x86/trap_repairs.cpp and
// aarch64/trap_repairs.cpp, with CompleteDivisionByOne of division_fixup.h).
#pragma once

#include <cstdint>

#include "platform/os_exceptions.h"

namespace rt {

// Moves the context past the one-byte overflow trap at its address.
void SkipOverflowTrap(ContextRecord* context);

// Moves the context past the bound instruction at its address and gives the
// value of the register it checked (0 for the stack and frame pointers; a
// 16-bit register's sign-extended).  Returns false, changing nothing, when
// the instruction there is not a bound check.
bool SkipBoundInstruction(ContextRecord* context, int32_t* checked);

}  // namespace rt
