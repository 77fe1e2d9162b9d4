// The context record of an interrupted AArch64 thread, and the accessors
// through which the rest of the runtime reads and changes it.
#pragma once

#include <cstdint>

#include "platform/context_groups.h"

namespace rt {

// The cumulative exception flags of FPSR: invalid operation, division by
// zero, overflow, underflow, inexact and input denormal.
inline constexpr uint32_t kFpsrInvalid = 1u << 0;
inline constexpr uint32_t kFpsrDivideByZero = 1u << 1;
inline constexpr uint32_t kFpsrOverflow = 1u << 2;
inline constexpr uint32_t kFpsrExceptionFlags = 0x9F;

struct alignas(16) FloatingPointState {
  uint32_t fpsr;
  uint32_t fpcr;
  uint8_t v[32][16];
};

struct ContextRecord {
  uint32_t flags;
  uint64_t x[31];  // x29 is the frame pointer, x30 the link register
  uint64_t sp, pc, pstate;
  FloatingPointState floatingPoint;
};

inline uintptr_t ContextInstruction(const ContextRecord& c) { return c.pc; }
inline void SetContextInstruction(ContextRecord* c, uintptr_t at) { c->pc = at; }
inline uintptr_t ContextStack(const ContextRecord& c) { return c.sp; }
inline void SetContextStack(ContextRecord* c, uintptr_t at) { c->sp = at; }
inline uintptr_t ContextFrame(const ContextRecord& c) { return c.x[29]; }

// The register in which the exception record travels to the resume code.
inline uintptr_t ContextHandOver(const ContextRecord& c) { return c.x[0]; }
inline void SetContextHandOver(ContextRecord* c, uintptr_t value) { c->x[0] = value; }

// Nothing pending: the cumulative exception flags cleared.
inline void ClearFloatingPointState(ContextRecord* c) { c->floatingPoint.fpsr &= ~kFpsrExceptionFlags; }

}  // namespace rt
