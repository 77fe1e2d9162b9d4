// The one non-local transfer of control.  A handler taking an exception, a
// jump to a label of an enclosing procedure and Halt all end the same way:
// the stack below a frame is discarded, the state that the frames being left
// changed is put back as it was at the destination, and control resumes at
// a jump point there.
#pragma once

#include <cstdint>

#include "frames/frames.h"
#include "frames/temp_position.h"
#include "platform/jump.h"

namespace rt {

// Where a transfer resumes and the state it restores there.
struct TransferTarget {
  const JumpBuffer* point;  // where control resumes
  ProcedureFrame* frame;    // the current frame there
  TempMark temps;           // the temporaries' position there
  int32_t nesting;          // the nesting count there
};

// Discards the stack from the stack pointer up to the level at which
// `outermostLeft` was called: calls the unwind hooks with exactly that range
// (unwind_hook.h).  Then restores the frame chain, the temporaries' position
// and the nesting count, runs `atDepth` (when given) while the discarded
// frames still hold their memory, and jumps.  With `outermostLeft` null the
// hooks are told of no range (null, null).
[[noreturn, gnu::noinline]] void TransferControl(const TransferTarget& target,
                                                 const ProcedureFrame* outermostLeft,
                                                 void (*atDepth)() = nullptr);

}  // namespace rt
