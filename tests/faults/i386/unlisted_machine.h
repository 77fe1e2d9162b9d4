// The i386 faults that the runtime leaves to the system: a trace trap and an
// unmasked SSE exception.
#pragma once

#include <cstdint>

inline void RaiseSingleStep() {
  asm volatile("pushfl\n\torl $0x100, (%%esp)\n\tpopfl\n\tnop\n\tnop" : : : "memory", "cc");
}

[[gnu::target("sse")]] inline void RaiseUnmaskedSimdFault() {
  uint32_t mxcsr = 0x1F80 & ~0x200u;
  float value = 1.0f, zero = 0.0f;
  asm volatile("ldmxcsr %1\n\tdivss %2, %0" : "+x"(value) : "m"(mxcsr), "x"(zero));
}
