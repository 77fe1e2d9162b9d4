// The access kind of a data abort on AArch64: from the exception syndrome
// when the kernel reports it, and otherwise from the instruction at the pc.
#pragma once

#include <cstdint>

namespace rt {

// XCPT_READ_ACCESS or XCPT_WRITE_ACCESS from the syndrome (ESR_EL1) of a data
// or instruction abort; XCPT_UNKNOWN_ACCESS for any other syndrome.  An
// instruction fetch counts as a read.
uintptr_t AccessKindFromSyndrome(uint64_t syndrome);

// XCPT_READ_ACCESS or XCPT_WRITE_ACCESS of the load, store or atomic
// instruction `instruction`; XCPT_UNKNOWN_ACCESS for an instruction that is
// no access the decoder knows.  An atomic read-modify-write is a write.
uintptr_t AccessKindOfInstruction(uint32_t instruction);

}  // namespace rt
