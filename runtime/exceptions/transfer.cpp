/*
 * Carries out a non-local exit in a fixed order: clean-up of the discarded range, then the
 * destination's state, then the jump.
 */
#include "exceptions/transfer.h"

#include "exceptions/thread_block.h"
#include "exceptions/unwind_hook.h"
#include "platform/runtime_stack.h"
#include "platform/thread_info.h"

namespace rt {

DiversionEnd diversionEnd;

namespace {

void EndDiversion(const void* lowest, const void* highest) {
  if (diversionEnd != nullptr) diversionEnd(lowest, highest);
}

}  // namespace

void TransferControl(const TransferTarget& target, const ProcedureFrame* outermostLeft,
                     void (*atDepth)()) {
  if (outermostLeft != nullptr) {
    // The destination resumes at the stack level it had when it made the
    // call that led here.
    char* highest = CallerStackLevel(outermostLeft->machineFrame);
    auto* lowest =
        static_cast<char*>(StackLevelSeenFrom(CurrentStackPointer(), outermostLeft->machineFrame));
    EndDiversion(lowest, highest);
    // Called before the jump because the hook works on objects still lying in the range;
    // ReleaseFilesInRange, for one, closes the file records there.
    UnwindHook(static_cast<uint32_t>(highest - lowest), lowest);
  } else {
    EndDiversion(nullptr, nullptr);
  }
  currentFrame = target.frame;
  RestoreTempPosition(target.temps);
  CurrentThreadBlock()->nesting = target.nesting;
  // The frame, temporaries and nesting count are already the destination's here, while the stack
  // pointer is still at the old depth.
  if (atDepth != nullptr) atDepth();
  JumpToPoint(*target.point, 1);
}

}  // namespace rt
