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

// Ends a pending statement diversion when a transfer leaves the statement
// unfinished, given the discarded range (null, null when none is reported).
// Output sets it when it diverts a statement; until then nothing is pending.
using DiversionEnd = void (*)(const void* lowest, const void* highest);
extern DiversionEnd diversionEnd;

// Discards the stack from the stack pointer up to the level at which
// `outermostLeft` was called: ends a pending statement diversion and calls
// UnwindHook with exactly that range.  Then restores the frame chain, the
// temporaries' position and the nesting count, runs `atDepth` (when given)
// while the discarded frames still hold their memory, and jumps.  With
// `outermostLeft` null no range is reported and a pending diversion gives its
// record its fields back.
[[noreturn, gnu::noinline]] void TransferControl(const TransferTarget& target,
                                                 const ProcedureFrame* outermostLeft,
                                                 void (*atDepth)() = nullptr);

}  // namespace rt
