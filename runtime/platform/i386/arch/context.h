// The context record of an interrupted i386 thread, and the accessors through
// which the rest of the runtime reads and changes it.
#pragma once

#include <cstdint>

#include "platform/context_groups.h"

namespace rt {

// The x87 state in the FSAVE layout, as the signal context holds it; the
// kernel restores the unit from this part.
struct FloatingPointState {
  uint32_t controlWord;
  uint32_t statusWord;
  uint32_t tagWord;  // two bits per register, 3 = empty
  uint32_t lastInstruction;
  uint32_t lastInstructionSelector;
  uint32_t lastOperand;
  uint32_t lastOperandSelector;
  uint8_t registers[8][10];
  uint32_t status;  // the status word at the fault, and the layout's magic
};
static_assert(sizeof(FloatingPointState) == 112);

struct ContextRecord {
  uint32_t flags;
  uint32_t eax, ebx, ecx, edx, esi, edi;
  uint32_t ebp, esp, eip, eflags;
  FloatingPointState floatingPoint;
};

inline uintptr_t ContextInstruction(const ContextRecord& c) { return c.eip; }
inline void SetContextInstruction(ContextRecord* c, uintptr_t at) { c->eip = at; }
inline uintptr_t ContextStack(const ContextRecord& c) { return c.esp; }
inline void SetContextStack(ContextRecord* c, uintptr_t at) { c->esp = at; }
inline uintptr_t ContextFrame(const ContextRecord& c) { return c.ebp; }

// The register in which the exception record travels to the resume code.
inline uintptr_t ContextHandOver(const ContextRecord& c) { return c.eax; }
inline void SetContextHandOver(ContextRecord* c, uintptr_t value) { c->eax = value; }

// The unit starts afresh: no exception pending, every register empty.
inline void ClearFloatingPointState(ContextRecord* c) {
  c->floatingPoint.statusWord = 0;
  c->floatingPoint.tagWord = 0xFFFF;
}

}  // namespace rt
