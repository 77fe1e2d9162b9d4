/*
 * Keeps one process-wide destination for ending the program; Halt goes there through
 * TransferControl, or ends the process directly while no destination is set.
 */
#include "exceptions/termination.h"

#include "exceptions/transfer.h"
#include "platform/process.h"

namespace rt {

int32_t ExitCode;

namespace {

struct Termination {
  const JumpBuffer* point;
  ProcedureFrame* outermost;
  void (*atDepth)();
};

Termination termination;

}  // namespace

void SetTerminationPoint(const JumpBuffer* point, ProcedureFrame* outermost, void (*atDepth)()) {
  termination = Termination{point, outermost, atDepth};
}

void Halt(int32_t code) {
  ExitCode = code;
  if (termination.point == nullptr) ExitProcess(code);
  // With a null outermostLeft, no discarded stack range is reported to UnwindHook before the jump.
  TransferControl({termination.point, termination.outermost, nullptr, 0}, nullptr, termination.atDepth);
}

}  // namespace rt
