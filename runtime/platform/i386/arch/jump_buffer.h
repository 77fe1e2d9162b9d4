// The jump point of i386: the callee-saved registers, the stack pointer
// after the capture's return and the resume address (context.S), in the
// 64 bytes that compiled code reserves for one.
#pragma once

#include <cstdint>

namespace rt {

struct JumpBuffer {
  uint32_t ebx, esi, edi, ebp, esp, eip;
  uint32_t unused[10];
};

inline const char* JumpStackPointer(const JumpBuffer& point) {
  return reinterpret_cast<const char*>(point.esp);
}

}  // namespace rt
