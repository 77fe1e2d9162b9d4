// The line of the thread's stack: the last page the stack may grow into.
//
// The line lies right above the floor of the thread's stack region
// (stack_geometry.h).  The stack grows down to it through its guard page;
// touching it as the guard page is the stack overflow, which is signalled on
// the runtime's stack (runtime_stack.h) while the line stays a guard page, so
// that it catches the next overflow too.
//
// A continued overflow releases the line: the program goes on into it.  The
// line is armed again as soon as the stack is seen above it: at a service
// call, when a handler is established, at a fault, or at a non-local exit (a
// handler taking an exception, a jump to a label, Halt) whose target lies
// above it.
#pragma once

#include <cstdint>

#include "platform/os_services.h"
#include "platform/stack_geometry.h"
#include "platform/thread_info.h"

namespace rt {

// The line of the thread's stack; null when the thread has no recorded stack.
char* StackLine();

// True when `address` lies in the thread's stack region.
bool OnThreadStack(const void* address);

// Keeps a line (of the thread's stack or of the runtime's) a guard page after
// its touch, while its overflow is signalled.
void KeepStackLine(void* line);

// Commits a line when its overflow is continued.
void ReleaseStackLine(void* line);

// Arms the released line of the thread's stack again when nothing lies in it
// any more: `lowestInUse` is the lowest address that is still in use above.
void RearmStackLineAbove(const char* lowestInUse);

// Whether the thread's line is released (cheap enough for every service call).
[[gnu::always_inline]] inline bool StackLineReleased() { return CurrentThreadInfo().releasedLine != nullptr; }

// Where the stack is seen at the caller's level (a service call, a handler
// being established): arms the released line again when the caller runs at
// least a page above it, so that the re-arming's own frames lie above it too.
[[gnu::always_inline]] inline void RearmStackLineAboveCaller() {
  if (StackLineReleased()) RearmStackLineAbove(CurrentStackPointer() - kPageSize);
}

}  // namespace rt
