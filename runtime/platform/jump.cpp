#include "platform/jump.h"

#include "platform/runtime_stack.h"
#include "platform/sanitizer_hooks.h"
#include "platform/stack_line.h"

namespace rt {

namespace {

struct PendingJump {
  const JumpBuffer* point;
  int64_t value;
};

// On the runtime stack, for a jump out of the released line: the line can
// be armed only once no frame runs in it.  Nothing here is instrumented, so
// nothing is left marked on the runtime stack by a frame that never returns.
[[noreturn, gnu::no_sanitize_address]] void RearmThenJump(void* raw) {
  PendingJump jump = *static_cast<PendingJump*>(raw);  // it lies in the line
  RearmStackLineAbove(JumpStackPointer(*jump.point) - kRedZone);
  rt_jump_to_point(jump.point, jump.value);
}

}  // namespace

void JumpToPoint(const JumpBuffer& point, int64_t value) {
  SanitizerNoReturn();
  char* sp = CurrentStackPointer();
  const char* target = JumpStackPointer(point);
  if (OnRuntimeStack(sp) && !OnRuntimeStack(target)) AnnounceReturnToThreadStack(target);
  if (StackLineReleased() && target - kRedZone >= StackLine() + kPageSize) {
    RuntimeStack runtime;
    if (!OnThreadStack(sp) || sp >= StackLine() + 2 * kPageSize) {
      // The re-arming's own frames lie above the line.
      RearmStackLineAbove(target - kRedZone);
    } else if (CurrentRuntimeStack(&runtime)) {
      PendingJump jump{&point, value};
      rt_call_on_stack(runtime.upper - 16, RearmThenJump, &jump);
    }
  }
  rt_jump_to_point(&point, value);
}

}  // namespace rt
