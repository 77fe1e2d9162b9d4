#include "exceptions/transfer.h"

#include "exceptions/thread_block.h"
#include "exceptions/unwind_hook.h"
#include "platform/runtime_stack.h"
#include "platform/thread_info.h"

namespace rt {

void TransferControl(const TransferTarget& target, const ProcedureFrame* outermostLeft,
                     void (*atDepth)()) {
  const void* lowest = nullptr;
  const void* highest = nullptr;
  if (outermostLeft != nullptr) {
    // The destination resumes at the stack level it had when it made the
    // call that led here.
    highest = CallerStackLevel(outermostLeft->machineFrame);
    lowest = StackLevelSeenFrom(CurrentStackPointer(), outermostLeft->machineFrame);
  }
  CallUnwindHooks(lowest, highest);
  currentFrame = target.frame;
  RestoreTempPosition(target.temps);
  CurrentThreadBlock()->nesting = target.nesting;
  if (atDepth != nullptr) atDepth();
  JumpToPoint(*target.point, 1);
}

}  // namespace rt
