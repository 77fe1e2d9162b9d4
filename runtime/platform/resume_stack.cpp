#include "platform/resume_stack.h"

#include <cpuid.h>

#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/sanitizer_hooks.h"
#include "platform/thread_info.h"

extern "C" {
uint64_t rt_resume_xsave_mask;
uint64_t rt_resume_xsave_size;  // 0 until detected
}

namespace rt {

namespace {

constexpr uintptr_t kPage = kPageSize;
// Between the interrupted stack pointer and the hand-over block: the red
// zone of the interrupted code and the return slot that the resume code
// writes just below it on the way back.
constexpr uintptr_t kHandOverGap = 152;
// The resume code's own frame without its floating-point area: the hand-over
// block, the return slot, the frame pointer, the flags, fifteen registers and
// the alignment of the area.
constexpr uintptr_t kResumeFrameBytes = 16 + 8 + 8 + 8 + 15 * 8 + 63;
// The least room below the resume frame in which signalling is worth trying.
constexpr uintptr_t kSignallingRoom = 1024;
// x87, SSE, AVX and the AVX-512 components, and the size of their XSAVE
// area when all are present (the last, Hi16_ZMM, ends at 2688).
constexpr uint64_t kSavedComponents = 0xE7;
constexpr uintptr_t kLargestSavedState = 2688;
static_assert(kResumeFrameBytes + kLargestSavedState + kSignallingRoom <= kPageSize,
              "one page holds the resume code's frame and the room to signal");
constexpr uint32_t kOsXsaveBit = 1u << 27;

char* AlignDown16(char* address) {
  return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t{15});
}

uintptr_t ResumeNeeds() { return kResumeFrameBytes + rt_resume_xsave_size + kSignallingRoom; }

// Written without instrumentation: the block lies in stack memory below the
// interrupted stack pointer, which no frame owns.
void WriteHandOver(char* block, uint64_t interruptedStack, void* lineToRelease) {
  asm volatile("movq %1, (%0)\n\tmovq %2, 8(%0)" : : "r"(block), "r"(interruptedStack), "r"(lineToRelease)
               : "memory");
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
    return stack.line - 16;
  }
  return block >= stack.reserveBottom + needs ? block : nullptr;
}

// Where the resume code runs for a fault on the thread's stack: below the
// interrupted code when enough is left above the line, otherwise the
// runtime stack; null without either.
char* OnThreadStackBelow(char* interrupted, char* block, bool overflow) {
  char* line = StackLine();
  uintptr_t needs = ResumeNeeds();
  if (!overflow && block >= line + kPage + needs && CommitThroughGuard(block - needs, interrupted, line))
    return block;
  return EnterRuntimeStackFrom(interrupted);
}

}  // namespace

bool IsStackLine(const void* page) {
  RuntimeStack runtime;
  if (CurrentRuntimeStack(&runtime) && page == runtime.line) return true;
  char* line = StackLine();
  return line != nullptr && OnThreadStack(page) && static_cast<const char*>(page) <= line;
}

bool PlaceResumeStack(ContextRecord* context, void* lineToRelease) {
  // Detected at the first fault that is continued, not at every start:
  // CPUID is slow where a hypervisor answers it.
  if (rt_resume_xsave_size == 0) DetectResumeStateSize();
  char* interrupted = reinterpret_cast<char*>(context->rsp);
  char* block = AlignDown16(interrupted - kHandOverGap);
  bool overflow = lineToRelease != nullptr;
  const ThreadInfo& info = CurrentThreadInfo();
  if (OnRuntimeStack(interrupted)) {
    block = OnRuntimeStackBelow(interrupted, block, overflow);
  } else if (info.stackLower != nullptr && interrupted > info.stackLower && interrupted <= info.stackUpper) {
    block = OnThreadStackBelow(interrupted, block, overflow);
  }
  if (block == nullptr) return false;
  WriteHandOver(block, context->rsp, lineToRelease);
  context->rsp = reinterpret_cast<uint64_t>(block);
  return true;
}

bool PlaceEndingCall(ContextRecord* context, void (*procedure)()) {
  RuntimeStack stack;
  if (!CurrentRuntimeStack(&stack)) return false;
  // The ending runs where the sanitizer knows the stack, without the marks
  // of the frames it abandons.
  SanitizerUnpoison(stack.reserveBottom, static_cast<size_t>(stack.line - stack.reserveBottom));
  SanitizerUnpoison(stack.line + kPage, static_cast<size_t>(stack.upper - stack.line - kPage));
  // As on entry after a call: the return slot (never used) on top.
  char* slot = stack.upper - 16 - 8;
  WriteHandOver(slot, 0, nullptr);
  context->rsp = reinterpret_cast<uint64_t>(slot);
  context->rip = reinterpret_cast<uint64_t>(procedure);
  return true;
}

void DetectResumeStateSize() {
  rt_resume_xsave_mask = 0;
  rt_resume_xsave_size = 512;  // FXSAVE's area
  unsigned a, b, c, d;
  if (!__get_cpuid(1, &a, &b, &c, &d) || !(c & kOsXsaveBit)) return;
  uint32_t low, high;
  asm volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  uint64_t mask = ((uint64_t{high} << 32) | low) & kSavedComponents;
  uint64_t size = 512 + 64;  // the legacy area and the header
  for (unsigned component = 2; component < 8; ++component) {
    if (!(mask & (uint64_t{1} << component))) continue;
    __cpuid_count(0xD, component, a, b, c, d);
    if (b + a > size) size = b + a;
  }
  rt_resume_xsave_mask = mask;
  rt_resume_xsave_size = size;
}

}  // namespace rt
