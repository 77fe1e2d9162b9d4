// The jump point of x86-64: the callee-saved registers, the stack pointer
// after the capture's return and the resume address (context.S).
#pragma once

#include <cstdint>

namespace rt {

struct JumpBuffer {
  uint64_t rbx, rbp, r12, r13, r14, r15, rsp, rip;
};

inline const char* JumpStackPointer(const JumpBuffer& point) {
  return reinterpret_cast<const char*>(point.rsp);
}

}  // namespace rt
