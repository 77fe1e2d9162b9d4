#include "exceptions/transfer.h"

#include "exceptions/thread_block.h"
#include "exceptions/unwind_hook.h"
#include "output/write_statements.h"
#include "platform/runtime_stack.h"
#include "platform/thread_info.h"

namespace rt {

void TransferControl(const TransferTarget& target, const ProcedureFrame* outermostLeft,
                     void (*atDepth)()) {
  if (outermostLeft != nullptr) {
    // The destination resumes at the stack level it had when it made the
    // call that led here.
    char* highest = CallerStackLevel(outermostLeft->machineFrame);
    auto* lowest =
        static_cast<char*>(StackLevelSeenFrom(CurrentStackPointer(), outermostLeft->machineFrame));
    EndDiversionOnExit(lowest, highest);
    UnwindHook(static_cast<uint32_t>(highest - lowest), lowest);
  } else {
    EndDiversionOnExit(nullptr, nullptr);
  }
  currentFrame = target.frame;
  RestoreTempPosition(target.temps);
  CurrentThreadBlock()->nesting = target.nesting;
  if (atDepth != nullptr) atDepth();
  JumpToPoint(*target.point, 1);
}

}  // namespace rt
