// The x86-64 faults that the runtime leaves to the system: a trace trap and
// an unmasked SSE exception.
#pragma once

#include <cstdint>

inline void RaiseSingleStep() {
  asm volatile("pushfq\n\torq $0x100, (%%rsp)\n\tpopfq\n\tnop\n\tnop" : : : "memory", "cc");
}

inline void RaiseUnmaskedSimdFault() {
  uint32_t mxcsr = 0x1F80 & ~0x200u;
  float value = 1.0f, zero = 0.0f;
  asm volatile("ldmxcsr %1\n\tdivss %2, %0" : "+x"(value) : "m"(mxcsr), "x"(zero));
}
