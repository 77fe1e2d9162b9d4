// Non-local transfers of control: a jump point captures the callee-saved
// registers, the stack pointer and the resume address of its caller; a jump
// returns from the capture a second time with a nonzero value.
#pragma once

#include <cstdint>

#include "arch/jump_buffer.h"

namespace rt {

extern "C" {
// Returns 0 when the point is captured and the jump's value when resumed.
[[gnu::returns_twice]] int64_t rt_capture_jump_point(JumpBuffer* point);
[[noreturn]] void rt_jump_to_point(const JumpBuffer* point, int64_t value);
// Calls fn(arg) with the stack pointer set to `stackTop` (16-byte aligned)
// and returns on the original stack.
void rt_call_on_stack(void* stackTop, void (*fn)(void*), void* arg);
}

// Jumps to a point captured earlier on the current stack or on a stack that
// encloses it; tells the sanitizers that the frames in between are gone.
[[noreturn]] void JumpToPoint(const JumpBuffer& point, int64_t value);

}  // namespace rt
