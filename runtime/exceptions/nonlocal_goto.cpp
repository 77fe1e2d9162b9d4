#include "exceptions/nonlocal_goto.h"

#include "exceptions/raise.h"
#include "exceptions/transfer.h"
#include "exceptions/termination.h"

namespace rt {

void PrepareLabel(JumpLabel* label) {
  label->tempPosition = RecordTempPosition();
  label->nesting = CurrentThreadBlock()->nesting;
}

void NonLocalGoto(ProcedureFrame* target, const JumpLabel* label) {
  // The main program's frame is the one that the outermost frame called.
  if (target == kMainProgramFrame) target = FrameCalledBy(OutermostFrame());
  ProcedureFrame* left = target != nullptr ? FrameCalledBy(target) : nullptr;
  if (left == nullptr) {
    RaiseAtCaller(ExcepGOTO, QualifierWord(ExcepNoQualifier, 1), 0, __builtin_frame_address(0));
    Halt(-1);
  }
  TransferControl({&label->point, target, label->tempPosition, label->nesting}, left);
}

}  // namespace rt
