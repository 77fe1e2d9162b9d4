// Stack services on the program's own stack.  The stack below the stack
// pointer is touched one page at a time, downwards, so that it grows through
// its guard page.
#pragma once

#include <cstdint>

#include "frames/frames.h"

namespace rt {

// Touches the pages below the caller's stack pointer before an allocation of
// `size` bytes; a stack overflow during the probe is reported at `reportAt`
// (the caller's return address when null).
[[gnu::noinline]] void ProbeStack(uint32_t size, CodeAddress reportAt = nullptr);

// Touches one byte in every page of [lowest, lowest + size), from the top
// down, and returns `lowest`.
void* TouchStackPages(void* lowest, uint32_t size);

// Lowers the caller's stack pointer by `size` bytes, touching every page.
#define RT_ALLOCATE_STACK(size) \
  ::rt::TouchStackPages(__builtin_alloca(size), static_cast<uint32_t>(size))

// Fills the caller's stack from its stack pointer up to `end` with zeros.
[[gnu::noinline]] void ZeroStackArea(void* end);

// Bytes between the stack pointer and the upper end of the stack.
[[gnu::noinline]] uint32_t StackUsed();

// The stack pointer minus the lower end of the stack minus one page.
[[gnu::noinline]] uint32_t StackAvailable();

}  // namespace rt
