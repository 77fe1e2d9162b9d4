// The layer's per-thread record: the bounds of the stack the thread runs on
// and the head of its exception registration chain.
#pragma once

#include <cstdint>

namespace rt {

struct ExceptionRegistrationRecord;

struct ThreadInfo {
  char* stackLower = nullptr;  // lowest address of the stack region
  char* stackUpper = nullptr;  // one past its highest address
  ExceptionRegistrationRecord* registrations = nullptr;
};

ThreadInfo& CurrentThreadInfo();

inline void SetStackBounds(void* lower, void* upper) {
  ThreadInfo& info = CurrentThreadInfo();
  info.stackLower = static_cast<char*>(lower);
  info.stackUpper = static_cast<char*>(upper);
}

// The current stack pointer of the caller (approximately: the caller's own
// frame lies at or above it).
[[gnu::always_inline]] inline char* CurrentStackPointer() {
  char* sp;
  asm volatile("mov %%rsp, %0" : "=r"(sp));
  return sp;
}

}  // namespace rt
