// The floating-point state that the resume code of AArch64 saves: FPSR, FPCR
// and the 32 vector registers.

#include "platform/resume_layout.h"
#include "platform/resume_stack.h"

namespace rt {

uintptr_t ResumeStateSize() { return kLargestSavedState; }

void DetectResumeStateSize() {}

}  // namespace rt
