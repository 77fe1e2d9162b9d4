#include "platform/resume_stack.h"

#include "platform/resume_layout.h"
#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/sanitizer_hooks.h"
#include "platform/thread_info.h"

namespace rt {

namespace {

constexpr uintptr_t kPage = kPageSize;
// The least room below the resume frame in which signalling is worth trying.
constexpr uintptr_t kSignallingRoom = 1024;
static_assert(kResumeFrameBytes + kLargestSavedState + kSignallingRoom <= 2 * kPageSize,
              "two pages hold the resume code's frame and the room to signal");

char* AlignDown16(char* address) {
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t{15});
}

uintptr_t ResumeNeeds() { return kResumeFrameBytes + ResumeStateSize() + kSignallingRoom; }

// Written without instrumentation: the block lies in stack memory below the
// interrupted stack pointer, which no frame owns.
[[gnu::noinline, gnu::no_sanitize_address]] void WriteHandOver(char* block, uintptr_t interruptedStack,
                                                               void* lineToRelease) {
  auto* words = reinterpret_cast<volatile uintptr_t*>(block);
  words[0] = interruptedStack;
  words[1] = reinterpret_cast<uintptr_t>(lineToRelease);
}

// Where the resume code runs for a fault on the runtime stack, or null when
// too little of it is left.
char* OnRuntimeStackBelow(char* interrupted, char* block, bool overflow) {
  RuntimeStack stack;
  CurrentRuntimeStack(&stack);
  uintptr_t needs = ResumeNeeds();
  if (interrupted >= stack.line) {
    // The pages above the line are committed.  Its exhaustion, or a fault
    // with little room left above it, goes to the reserve.
    if (!overflow && block >= stack.line + kPage + needs) return block;
    return stack.line - kHandOverSpan;
  }
  return block >= stack.reserveBottom + needs ? block : nullptr;
}

// Makes room for what the way back writes below the interrupted stack
// pointer on the thread's stack: false when it would lie below the line.
bool PrepareExitBelow(char* interrupted, void** lineToRelease) {
  if constexpr (kExitBytesBelowStack == 0) return true;
  char* low = interrupted - kExitBytesBelowStack;
  char* line = StackLine();
  if (low >= line + kPage) return CommitThroughGuard(low, interrupted, line);
  if (low < line) return false;
  // In the line: committed with the continued exception, unless it is
  // committed already.
  if (QueryPage(line) == PageState::Guard) *lineToRelease = line;
  return true;
}

// Where the resume code runs for a fault on the thread's stack: below the
// interrupted code when enough is left above the line, otherwise the
// runtime stack; null without either.
char* OnThreadStackBelow(char* interrupted, char* block, bool overflow) {
  char* line = StackLine();
  uintptr_t needs = ResumeNeeds();
  if (!overflow && block >= line + kPage + needs && CommitThroughGuard(block - needs, interrupted, line))
    return block;
  char* start = EnterRuntimeStackFrom(interrupted);  // 16 bytes below the top
  return start != nullptr ? start + 16 - kHandOverSpan : nullptr;
}

}  // namespace

bool IsStackLine(const void* page) {
  RuntimeStack runtime;
  if (CurrentRuntimeStack(&runtime) && page == runtime.line) return true;
  char* line = StackLine();
  return line != nullptr && OnThreadStack(page) && static_cast<const char*>(page) <= line;
}

ResumePlacement PlaceResumeStack(ContextRecord* context, void* lineToRelease) {
  // Detected at the first fault that is continued, not at every start.
  DetectResumeStateSize();
  char* interrupted = reinterpret_cast<char*>(ContextStack(*context));
  char* block = AlignDown16(interrupted - kHandOverGap);
  bool overflow = lineToRelease != nullptr;
  bool returning = true;
  const ThreadInfo& info = CurrentThreadInfo();
  if (OnRuntimeStack(interrupted)) {
    block = OnRuntimeStackBelow(interrupted, block, overflow);
  } else if (info.stackLower != nullptr && interrupted > info.stackLower && interrupted <= info.stackUpper) {
    block = OnThreadStackBelow(interrupted, block, overflow);
    if (block != nullptr) returning = PrepareExitBelow(interrupted, &lineToRelease);
  }
  if (block == nullptr) return ResumePlacement::NoRoom;
  WriteHandOver(block, ContextStack(*context), lineToRelease);
  PresetResumeFrame(block, *context);
  SetContextStack(context, reinterpret_cast<uintptr_t>(block));
  return returning ? ResumePlacement::Returning : ResumePlacement::NotReturning;
}

bool PlaceEndingCall(ContextRecord* context, void (*procedure)()) {
  RuntimeStack stack;
  if (!CurrentRuntimeStack(&stack)) return false;
  // The ending runs where the sanitizer knows the stack, without the marks
  // of the frames it abandons.
  SanitizerUnpoison(stack.reserveBottom, static_cast<size_t>(stack.line - stack.reserveBottom));
  SanitizerUnpoison(stack.line + kPage, static_cast<size_t>(stack.upper - stack.line - kPage));
  // As on entry after a call: the return slot (never used) on top.
  char* slot = stack.upper - kEntryStackOffset;
  WriteHandOver(slot, 0, nullptr);
  SetContextStack(context, reinterpret_cast<uintptr_t>(slot));
  SetContextInstruction(context, reinterpret_cast<uintptr_t>(procedure));
  return true;
}

}  // namespace rt
