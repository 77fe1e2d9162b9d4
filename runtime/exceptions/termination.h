// Ending the program from any depth.  Start-up names the point where
// termination continues; Halt gets there through the one transfer of
// control.
#pragma once

#include <cstdint>

#include "frames/frames.h"
#include "platform/jump.h"

namespace rt {

// The value with which the process ends.
extern int32_t ExitCode;

// Where Halt continues (`point`, on the program's stack, with `outermost`
// the current frame) and what it does first at the depth of its call
// (`atDepth`: closing the files).  A null point: there is no program to end
// yet, and Halt ends the process at once.
void SetTerminationPoint(const JumpBuffer* point, ProcedureFrame* outermost, void (*atDepth)());

// Ends the program from any depth: stores the code, runs the termination's
// work at the depth of the call (records in the frames of procedures that
// are still active keep their memory until then), then transfers to the
// termination point with the nesting count 0 and no temporaries.  Exit
// procedures do not run.
[[noreturn]] void Halt(int32_t code);

}  // namespace rt
