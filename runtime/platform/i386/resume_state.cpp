// The floating-point state that the resume code of i386 saves: the FXSAVE
// image of the x87 and SSE units (the runtime itself uses no wider state).

#include "platform/resume_layout.h"
#include "platform/resume_stack.h"

namespace rt {

// The resume code takes everything from the interrupted registers.
void PresetResumeFrame(char*, const ContextRecord&) {}

uintptr_t ResumeStateSize() { return kLargestSavedState; }

void DetectResumeStateSize() {}

}  // namespace rt
