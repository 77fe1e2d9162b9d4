// Jumps to a label of an enclosing procedure.
#pragma once

#include <cstdint>

#include "frames/frames.h"
#include "frames/temp_position.h"
#include "platform/jump.h"

namespace rt {

struct JumpLabel {
  JumpBuffer point;
  TempMark tempPosition;
  int32_t nesting;
};

// The target meaning the main program's frame.
inline ProcedureFrame* const kMainProgramFrame = reinterpret_cast<ProcedureFrame*>(~uintptr_t{0});

void PrepareLabel(JumpLabel* label);

// Marks a label in the current procedure.  Evaluates to false where it
// stands and to true when a NonLocalGoto arrives at it.
#define RT_MARK_LABEL(label) \
  (::rt::PrepareLabel(&(label)), ::rt::rt_capture_jump_point(&(label).point) != 0)

// Jumps to `label` in the enclosing frame `target` (or kMainProgramFrame):
// calls the unwind hooks with the discarded stack, resets the frame chain, the
// temporaries and the nesting count.  A target that is not an enclosing frame
// raises ExcepGOTO with severity 1.
[[noreturn, gnu::noinline]] void NonLocalGoto(ProcedureFrame* target, const JumpLabel* label);

}  // namespace rt
