// The jump point of AArch64 (context.S): x19 to x28, the frame pointer, the
// caller's stack pointer, the resume address and d8 to d15.
#pragma once

#include <cstdint>

namespace rt {

struct JumpBuffer {
  uint64_t x19to28[10];
  uint64_t fp, sp, resume;
  uint64_t d8to15[8];
};
static_assert(sizeof(JumpBuffer) == 168);

inline const char* JumpStackPointer(const JumpBuffer& point) { return reinterpret_cast<const char*>(point.sp); }

}  // namespace rt
