/*
 * Moves the stack's overflow line between guarded and released, and commits the pages service
 * calls need. ReleaseStackLine leaves the thread's line in releasedLine until RearmStackLineAbove
 * guards it again, and PrepareStackMargin tries that first.
 */
#include "platform/stack_line.h"

#include "platform/memory_map.h"
#include "platform/stack_margin.h"

namespace rt {

char* StackLine() {
  const ThreadInfo& info = CurrentThreadInfo();
  if (info.stackLower == nullptr) return nullptr;
  return info.stackLower + kStackLinePage * kPageSize;
}

bool OnThreadStack(const void* address) {
  const ThreadInfo& info = CurrentThreadInfo();
  auto* at = static_cast<const char*>(address);
  return info.stackLower != nullptr && at >= info.stackLower && at < info.stackUpper;
}

void KeepStackLine(void* line) { RestoreGuardPage(line); }

void ReleaseStackLine(void* line) {
  if (!ReleaseGuardPage(line)) return;
  ForgetStackMargin();
  // The runtime stack's line can be passed too, but only the thread's is recorded for re-arming.
  if (line == StackLine()) CurrentThreadInfo().releasedLine = static_cast<char*>(line);
}

void RearmStackLineAbove(const char* lowestInUse) {
  ThreadInfo& info = CurrentThreadInfo();
  char* line = info.releasedLine;
  if (line == nullptr || lowestInUse < line + kPageSize || !OnThreadStack(lowestInUse)) return;
  if (RestoreGuardPage(line)) info.releasedLine = nullptr;
}

void PrepareStackMargin() {
  ThreadInfo& info = CurrentThreadInfo();
  char* sp = CurrentStackPointer();
  if (sp <= info.stackLower || sp > info.stackUpper) return;  // not the program's own stack
  RearmStackLineAboveCaller();
  char* low = sp - kSystemCallStackPages * kPageSize;
  // While the line stays released no margin is recorded, so later service calls come back here and
  // retry the arming. Otherwise, with sp 0xF800 above a page-aligned stackLower, low is at 0xC800
  // and marginFloor at 0xF000.
  if (!CommitThroughGuard(low, sp, info.stackLower + kStackLinePage * kPageSize) ||
      info.releasedLine != nullptr)
    return;
  // Every page from the one holding `low` to the top is committed.
  info.marginFloor =
      (reinterpret_cast<uintptr_t>(low) & ~uintptr_t{kPageSize - 1}) + kSystemCallStackPages * kPageSize;
}

}  // namespace rt
