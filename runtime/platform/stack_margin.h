// The kernel cannot grow a stack through its guard page: a system call whose
// buffer, or whose library routine's frame, lies in the guard page fails with
// EFAULT instead.  Every service of the layer therefore first grows the
// program's stack through its guard page to kSystemCallStackPages below the
// stack pointer (stack_geometry.h), as touching those pages would.  The
// margin never takes the line, the last page, whose touch is the stack's
// overflow.  A line that a continued overflow released is armed again here
// once the stack is back above it, leaving a page for the re-arming's own
// frames.
//
// Once the margin is committed, the thread records how far down the stack
// pointer may go with its margin still committed (ThreadInfo::marginFloor):
// a call from above it costs a comparison.  The record is dropped when a
// page of the layer's regions changes state other than by growth (a
// DosSetMem, a line armed or released) and when the stack bounds change.
#pragma once

#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/stack_geometry.h"
#include "platform/stack_line.h"
#include "platform/thread_info.h"

namespace rt {

// The walk through the guard page, out of line.
void PrepareStackMargin();

[[gnu::always_inline]] inline void PrepareStackForSystemCall() {
  const ThreadInfo& info = CurrentThreadInfo();
  auto sp = reinterpret_cast<uintptr_t>(CurrentStackPointer());
  if (sp >= info.marginFloor && sp <= reinterpret_cast<uintptr_t>(info.stackUpper)) return;
  PrepareStackMargin();
}

// Forgets the recorded margin: the next service call walks the stack again.
inline void ForgetStackMargin() { CurrentThreadInfo().marginFloor = ~uintptr_t{0}; }

}  // namespace rt
