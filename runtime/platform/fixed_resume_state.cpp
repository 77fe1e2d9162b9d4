// The floating-point state that the resume code saves where it is the same on
// every processor of the architecture (i386: the FXSAVE image of the x87 and
// SSE units, as the runtime uses no wider state; AArch64: FPSR, FPCR and the
// vector registers in its frame's FPSIMD record): its largest size, known
// when the library is built, so that there is nothing to detect.

#include "platform/resume_layout.h"
#include "platform/resume_stack.h"

namespace rt {

uintptr_t ResumeStateSize() { return kLargestSavedState; }

void DetectResumeStateSize() {}

}  // namespace rt
