// The layer's per-thread record: the bounds of the stack the thread runs on,
// the head of its exception registration chain, and the runtime's own stack
// on which the exhaustion of the thread's stack is signalled.
#pragma once

#include <cstdint>

#include "platform/machine.h"

namespace rt {

struct ExceptionRegistrationRecord;

struct ThreadInfo {
  char* stackLower = nullptr;  // lowest address of the stack region
  char* stackUpper = nullptr;  // one past its highest address
  ExceptionRegistrationRecord* registrations = nullptr;
  // The runtime's stack (runtime_stack.h); null until it is reserved.
  char* runtimeStackLower = nullptr;
  char* runtimeStackUpper = nullptr;
  // While an exception of the thread's stack is signalled on the runtime's
  // stack: the stack pointer at which the thread's stack was left.
  char* leftStackAt = nullptr;
  // The line of the thread's stack while a continued stack overflow has it
  // committed (stack_line.h); null while it is armed.
  char* releasedLine = nullptr;
  void* sanitizerFakeStack = nullptr;  // the thread stack's, while it is left
  // A stack pointer from here up to stackUpper has the pages below it that a
  // service call needs committed (stack_margin.h); all ones while unknown.
  uintptr_t marginFloor = ~uintptr_t{0};
};

ThreadInfo& CurrentThreadInfo();

inline void SetStackBounds(void* lower, void* upper) {
  ThreadInfo& info = CurrentThreadInfo();
  info.stackLower = static_cast<char*>(lower);
  info.stackUpper = static_cast<char*>(upper);
  info.releasedLine = nullptr;
  info.marginFloor = ~uintptr_t{0};
}

// The current stack pointer of the caller (approximately: the caller's own
// frame lies at or above it).
[[gnu::always_inline]] inline char* CurrentStackPointer() {
  return MachineStackPointer();
}

// The stack pointer of the caller of the routine whose machine frame is
// `machineFrame`, as it was at the call: the frame's canonical frame address.
// Where no fixed step leads there (kFrameAddressToTop 0: the frame record
// lies below the locals), the caller's frame record bounds it: it lies at or
// above that address, and nothing of the frame lies above it.
[[gnu::always_inline]] inline char* CallerStackLevel(const void* machineFrame) {
  auto* frame = const_cast<char*>(static_cast<const char*>(machineFrame));
  if constexpr (kFrameAddressToTop != 0) {
    return frame + kFrameAddressToTop;
  } else {
    char* callerRecord = *reinterpret_cast<char* const*>(frame);
    return callerRecord > frame ? callerRecord : frame + 2 * sizeof(void*);
  }
}

}  // namespace rt
