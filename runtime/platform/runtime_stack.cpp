/*
 * Reserves the runtime's own stack, alone or in one region with a program stack, and keeps its
 * bounds in the thread's ThreadInfo. The reserving functions must run first, since a null lower
 * bound there means that the thread has no runtime stack. EnterRuntimeStackFrom readies that stack
 * and returns where to start on it, but leaves the switch to its caller. The two announcing
 * functions tell the sanitizer of the switch there and back, sharing the saved fake stack.
 */
#include "platform/runtime_stack.h"

#include <array>

#include "platform/memory_map.h"
#include "platform/stack_builder.h"
#include "platform/thread_info.h"

namespace rt {

namespace {

constexpr uintptr_t kPage = kPageSize;
constexpr uint32_t kRuntimeStackBytes = kRuntimeStackPages * kPageSize;

// Both stacks in one region: the runtime's below the program's.
template <size_t R, size_t P>
constexpr std::array<StackPiece, R + P> Stacked(const StackPiece (&below)[R], const StackPiece (&above)[P]) {
  // With R = 3 and P = 2, pieces 0 to 2 come from `below` and 3 and 4 from `above`.
  std::array<StackPiece, R + P> pieces{};
  for (size_t i = 0; i < R; ++i) pieces[i] = below[i];
  for (size_t i = 0; i < P; ++i) pieces[R + i] = above[i];
  return pieces;
}

constexpr auto kThreadStackPieces = Stacked(kRuntimeStackPieces, kProgramStackPieces);

void RecordRuntimeStack(char* lower) {
  ThreadInfo& info = CurrentThreadInfo();
  info.runtimeStackLower = lower;
  info.runtimeStackUpper = lower + kRuntimeStackBytes;
}

}  // namespace

ApiRet ReserveRuntimeStack() {
  if (CurrentThreadInfo().runtimeStackLower != nullptr) return NO_ERROR;
  char* lower = nullptr;
  if (ApiRet rc = BuildStackRegion(kRuntimeStackPieces, &lower); rc != NO_ERROR) return rc;
  RecordRuntimeStack(lower);
  return NO_ERROR;
}

// A thread that already has a runtime stack gets only a program stack. Otherwise one region holds
// both, and the bounds are recorded only once it is built.
ApiRet ReserveThreadStacks(char** programLower) {
  if (CurrentThreadInfo().runtimeStackLower != nullptr)
    return BuildStackRegion(kProgramStackPieces, programLower);
  char* lower = nullptr;
  if (ApiRet rc = BuildStackRegion(kThreadStackPieces.data(), kThreadStackPieces.size(), &lower);
      rc != NO_ERROR)
    return rc;
  // The program's stack starts kRuntimeStackBytes up, which holds only while kRuntimeStackPieces
  // add up to kRuntimeStackPages pages.
  RecordRuntimeStack(lower);
  *programLower = lower + kRuntimeStackBytes;
  return NO_ERROR;
}

bool CurrentRuntimeStack(RuntimeStack* stack) {
  const ThreadInfo& info = CurrentThreadInfo();
  if (info.runtimeStackLower == nullptr) return false;
  stack->lower = info.runtimeStackLower;
  stack->reserveBottom = info.runtimeStackLower + kRuntimeReservePage * kPage;
  stack->line = info.runtimeStackLower + kRuntimeLinePage * kPage;
  stack->upper = info.runtimeStackUpper;
  return true;
}

// The upper bound is excluded, so a stack pointer at the very top of the empty stack does not
// count as on it.
bool OnRuntimeStack(const void* address) {
  const ThreadInfo& info = CurrentThreadInfo();
  auto* at = static_cast<const char*>(address);
  return info.runtimeStackLower != nullptr && at >= info.runtimeStackLower && at < info.runtimeStackUpper;
}

char* EnterRuntimeStackFrom(char* leftAt) {
  RuntimeStack stack;
  if (!CurrentRuntimeStack(&stack)) return nullptr;
  // Nothing is left on it: its line, released by a continued exhaustion,
  // is armed again, and the sanitizer's marks of frames that a jump
  // abandoned there are cleared.
  RestoreGuardPage(stack.line);
  SanitizerUnpoison(stack.reserveBottom, static_cast<size_t>(stack.line - stack.reserveBottom));
  SanitizerUnpoison(stack.line + kPage, static_cast<size_t>(stack.upper - stack.line - kPage));
  CurrentThreadInfo().leftStackAt = leftAt;
  // 16 bytes below the top, the start lies within the range that OnRuntimeStack accepts;
  // PlaceResumeStack adds the 16 back.
  return stack.upper - 16;
}

void AnnounceRuntimeStack() {
  ThreadInfo& info = CurrentThreadInfo();
  SanitizerStartSwitch(&info.sanitizerFakeStack, info.runtimeStackLower,
                       static_cast<size_t>(info.runtimeStackUpper - info.runtimeStackLower));
  SanitizerFinishSwitch(nullptr, nullptr, nullptr);
}

void AnnounceReturnToThreadStack(const void* to) {
  ThreadInfo& info = CurrentThreadInfo();
  void* runtimeFakeStack = nullptr;
  SanitizerStartSwitch(&runtimeFakeStack, info.stackLower,
                       static_cast<size_t>(info.stackUpper - info.stackLower));
  SanitizerFinishSwitch(info.sanitizerFakeStack, nullptr, nullptr);
  info.sanitizerFakeStack = nullptr;
  auto* target = static_cast<const char*>(to);
  // The stack grows down, so what lies below `target` belongs to frames already left. A target
  // outside the thread's stack clears nothing.
  if (target > info.stackLower && target <= info.stackUpper)
    SanitizerUnpoison(info.stackLower, static_cast<size_t>(target - info.stackLower));
}

// Addresses on different stacks have no meaningful order, so a runtime stack level seen from
// elsewhere is replaced by the place where the thread's stack was left.
void* StackLevelSeenFrom(const void* level, const void* other) {
  const ThreadInfo& info = CurrentThreadInfo();
  if (info.leftStackAt != nullptr && OnRuntimeStack(level) && !OnRuntimeStack(other)) return info.leftStackAt;
  return const_cast<void*>(level);
}

}  // namespace rt
