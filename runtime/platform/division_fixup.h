// Completing an integer division that faulted (#DE) as a division by one:
// the quotient register receives the dividend (cut to the operand size) and
// the remainder register 0, whatever the divisor operand is
// (x86/trap_repairs.cpp, which decodes the instruction with
// x86/division_decode.h; aarch64/trap_repairs.cpp).
#pragma once

#include "platform/os_exceptions.h"

namespace rt {

// Completes the division at the context's instruction address as a division
// by one and advances the address past it.  Returns false, changing nothing,
// when the instruction there is not a division.
bool CompleteDivisionByOne(ContextRecord* context);

}  // namespace rt
