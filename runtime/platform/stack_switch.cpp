/*
 * Runs a function on another stack and reports both switches to the sanitizer. RunOnStack
 * announces the target region and enters RunSwitched there, which completes that switch, calls fn
 * and announces the way back.
 */
#include "platform/stack_switch.h"

#include <cstddef>

#include "platform/jump.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

namespace {

struct SwitchedCall {
  void (*fn)(void*);
  void* arg;
  const void* callerBottom;
  size_t callerSize;
};

void RunSwitched(void* raw) {
  auto* call = static_cast<SwitchedCall*>(raw);
  SanitizerFinishSwitch(nullptr, &call->callerBottom, &call->callerSize);
  call->fn(call->arg);
  // The bounds filled in on entry describe the stack that control returns to.
  SanitizerStartSwitch(nullptr, call->callerBottom, call->callerSize);
}

}  // namespace

void RunOnStack(void* lower, void* upper, void* top, void (*fn)(void*), void* arg) {
  SwitchedCall call{fn, arg, nullptr, 0};
  void* fakeStack = nullptr;
  SanitizerStartSwitch(&fakeStack, lower,
                       static_cast<size_t>(static_cast<char*>(upper) - static_cast<char*>(lower)));
  rt_call_on_stack(top, RunSwitched, &call);
  SanitizerFinishSwitch(fakeStack, nullptr, nullptr);
}

}  // namespace rt
