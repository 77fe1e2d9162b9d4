// The kernel cannot grow a stack through its guard page: a system call whose
// buffer, or whose library routine's frame, lies in the guard page fails with
// EFAULT instead.  Every service of the layer therefore first grows the
// program's stack through its guard page to kSystemCallStackPages below the
// stack pointer (stack_geometry.h), as touching those pages would.  The
// margin never takes the line, the last page, whose touch is the stack's
// overflow.  A line that a continued overflow released is armed again here
// once the stack is back above it, leaving a page for the re-arming's own
// frames.
#pragma once

#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/stack_geometry.h"
#include "platform/stack_line.h"
#include "platform/thread_info.h"

namespace rt {

[[gnu::always_inline]] inline void PrepareStackForSystemCall() {
  const ThreadInfo& info = CurrentThreadInfo();
  char* sp = CurrentStackPointer();
  if (sp <= info.stackLower || sp > info.stackUpper) return;  // not the program's own stack
  RearmStackLineAboveCaller();
  CommitThroughGuard(sp - kSystemCallStackPages * kPageSize, sp, info.stackLower + kStackLinePage * kPageSize);
}

}  // namespace rt
