// The floating-point state that the resume code of AArch64 saves: FPSR, FPCR
// and the 32 vector registers, in the FPSIMD record of its frame; and the
// processor state of the fault, which no instruction reads whole, handed
// over beside the hand-over block for the way back.

#include <cstring>

#include "platform/resume_layout.h"
#include "platform/resume_stack.h"

namespace rt {

void PresetResumeFrame(char* block, const ContextRecord& context) {
  std::memcpy(block + (RT_RESUME_FAULT_STATE - RT_RESUME_HAND_OVER), &context.pstate, sizeof context.pstate);
}

uintptr_t ResumeStateSize() { return kLargestSavedState; }

void DetectResumeStateSize() {}

}  // namespace rt
