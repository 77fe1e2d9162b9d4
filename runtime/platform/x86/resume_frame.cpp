// The resume frame of x86: the resume code takes everything from the
// interrupted registers, so nothing is written beside the hand-over block.

#include "platform/resume_stack.h"

namespace rt {

void PresetResumeFrame(char*, const ContextRecord&) {}

}  // namespace rt
