/*
 * Touches, clears and measures the running thread's stack. ProbeStack and TouchStackPages work
 * downwards a page at a time, so that growth meets the guard page in order. The stack pointer
 * meant is the caller's, taken from __builtin_dwarf_cfa, so the functions using it must not be
 * inlined.
 */
#include "frames/stack_services.h"

#include "platform/os_services.h"
#include "platform/thread_info.h"

namespace rt {

// The probes and the zeroing write raw stack below or around the caller's
// frames, which the address sanitizer would take for its redzones.
[[gnu::no_sanitize_address]] void ProbeStack(uint32_t size, CodeAddress reportAt) {
  if (size < kPageSize) return;
  RT_ENTER_RUNTIME(own, reportAt != nullptr ? reportAt : __builtin_return_address(0));
  // Rounds size minus one page up to whole pages. With 4096-byte pages, 10000 gives 2, while 4096
  // gives 0 and is raised to 1.
  uint32_t touches = (size - kPageSize + kPageSize - 1) / kPageSize;
  if (touches == 0) touches = 1;
  volatile char* at = static_cast<char*>(__builtin_dwarf_cfa());
  for (uint32_t i = 0; i < touches; ++i) {
    at -= kPageSize;
    *at = 0;
  }
  RT_LEAVE(own);
}

void* TouchStackPages(void* lowest, uint32_t size) {
  volatile char* base = static_cast<char*>(lowest);
  if (size == 0) return lowest;
  for (uint32_t offset = (size - 1) & ~(kPageSize - 1);; offset -= kPageSize) {
    // Writing back the value just read makes the page present without changing its contents.
    base[offset] = base[offset];
    if (offset == 0) break;
  }
  base[0] = base[0];
  return lowest;
}

[[gnu::no_sanitize_address]] void ZeroStackArea(void* end) {
  auto* word = reinterpret_cast<volatile uint32_t*>(static_cast<char*>(__builtin_dwarf_cfa()));
  auto* stop = static_cast<uint32_t*>(end);
  while (word < stop) *word++ = 0;
}

uint32_t StackUsed() {
  char* sp = static_cast<char*>(__builtin_dwarf_cfa());
  return static_cast<uint32_t>(CurrentThreadInfo().stackUpper - sp) & ~3u;
}

uint32_t StackAvailable() {
  char* sp = static_cast<char*>(__builtin_dwarf_cfa());
  // Signed, so that a stack pointer already inside the reserved page yields 0 instead of a huge
  // unsigned count.
  intptr_t available = sp - CurrentThreadInfo().stackLower - kPageSize;
  return available > 0 ? static_cast<uint32_t>(available) & ~3u : 0;
}

}  // namespace rt
