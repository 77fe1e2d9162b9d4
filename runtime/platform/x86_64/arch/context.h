// The context record of an interrupted x86-64 thread, and the accessors
// through which the rest of the runtime reads and changes it.
#pragma once

#include <cstdint>

#include "platform/context_groups.h"

namespace rt {

// The FXSAVE image of the x87, MMX and SSE state.
struct alignas(16) FloatingPointState {
  uint16_t controlWord;
  uint16_t statusWord;
  uint8_t abridgedTag;  // one bit per register, 0 = empty
  uint8_t reserved1;
  uint16_t lastOpcode;
  uint64_t lastInstruction;
  uint64_t lastOperand;
  uint32_t mxcsr;
  uint32_t mxcsrMask;
  uint8_t registers[8][16];
  uint8_t xmm[16][16];
  uint8_t reserved2[96];
};
static_assert(sizeof(FloatingPointState) == 512);

struct ContextRecord {
  uint32_t flags;
  uint64_t rax, rbx, rcx, rdx, rsi, rdi, r8, r9, r10, r11, r12, r13, r14, r15;
  uint64_t rbp, rsp, rip, rflags;
  FloatingPointState floatingPoint;
};

inline uintptr_t ContextInstruction(const ContextRecord& c) { return c.rip; }
inline void SetContextInstruction(ContextRecord* c, uintptr_t at) { c->rip = at; }
inline uintptr_t ContextStack(const ContextRecord& c) { return c.rsp; }
inline void SetContextStack(ContextRecord* c, uintptr_t at) { c->rsp = at; }
inline uintptr_t ContextFrame(const ContextRecord& c) { return c.rbp; }

// The register in which the exception record travels to the resume code.
inline uintptr_t ContextHandOver(const ContextRecord& c) { return c.rax; }
inline void SetContextHandOver(ContextRecord* c, uintptr_t value) { c->rax = value; }

// The unit starts afresh: no exception pending, every register empty (in the
// FXSAVE image an abridged tag of 0).
inline void ClearFloatingPointState(ContextRecord* c) {
  c->floatingPoint.statusWord = 0;
  c->floatingPoint.abridgedTag = 0;
}

}  // namespace rt
