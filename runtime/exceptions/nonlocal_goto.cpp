#include "exceptions/nonlocal_goto.h"

#include "exceptions/raise.h"
#include "exceptions/unwind_hook.h"
#include "platform/runtime_stack.h"
#include "lifecycle/startup/program_entry.h"

namespace rt {

void PrepareLabel(JumpLabel* label) {
  label->tempPosition = RecordTempPosition();
  label->nesting = CurrentThreadBlock()->nesting;
}

void NonLocalGoto(ProcedureFrame* target, const JumpLabel* label) {
  if (target == kMainProgramFrame) {
    target = currentFrame;
    while (target != nullptr && target->link != nullptr && target->link->link != nullptr)
      target = target->link;
  }
  ProcedureFrame* inner = currentFrame;
  while (inner != nullptr && inner->link != target) inner = inner->link;
  if (inner == nullptr || target == nullptr) {
    RaiseFromRuntime(ExcepGOTO, QualifierWord(ExcepNoQualifier, 1));
    Halt(-1);
  }
  UnwindStackRange(StackLevelSeenFrom(CurrentStackPointer(), inner->machineFrame),
                   static_cast<char*>(inner->machineFrame) + 16);
  currentFrame = target;
  RestoreTempPosition(label->tempPosition);
  CurrentThreadBlock()->nesting = label->nesting;
  JumpToPoint(label->point, 1);
}

}  // namespace rt
