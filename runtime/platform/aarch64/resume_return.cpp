// The part of the resume code's way back written in C++, for AArch64: the
// signal mask and the alternate signal stack of the frame that rt_sigreturn
// installs (arch/resume_layout.h), as they are now, so that the return
// leaves both as it found them.  The resume code has written the registers,
// the stack pointer, the pc, NZCV and the FPSIMD record; the processor state
// of the fault, which no instruction reads whole, the handler writes beside
// the hand-over block (PresetResumeFrame).

#include <signal.h>
#include <ucontext.h>

#include <cstddef>
#include <cstring>

#include "arch/resume_layout.h"
#include "platform/resume_stack.h"

namespace {

// The frame is the system's signal frame: siginfo, then the ucontext.
static_assert(sizeof(siginfo_t) == RT_RESUME_UCONTEXT);
static_assert(RT_RESUME_UCONTEXT + offsetof(ucontext_t, uc_mcontext.regs) == RT_RESUME_SLOT_X(0));
static_assert(RT_RESUME_UCONTEXT + offsetof(ucontext_t, uc_mcontext.sp) == RT_RESUME_SLOT_SP);
static_assert(RT_RESUME_UCONTEXT + offsetof(ucontext_t, uc_mcontext.pc) == RT_RESUME_SLOT_PC);
static_assert(RT_RESUME_UCONTEXT + offsetof(ucontext_t, uc_mcontext.pstate) == RT_RESUME_SLOT_PSTATE);
static_assert(RT_RESUME_UCONTEXT + offsetof(ucontext_t, uc_mcontext.__reserved) == RT_RESUME_FPSIMD);
static_assert(RT_RESUME_UCONTEXT + sizeof(ucontext_t) == RT_RESUME_HAND_OVER);
static_assert(RT_RESUME_FRAME_RECORD + 16 <= RT_RESUME_UCONTEXT, "the frame record lies in the siginfo part");

}  // namespace

extern "C" void rt_prepare_resume_return(unsigned char* frame) {
  auto* context = reinterpret_cast<ucontext_t*>(frame + RT_RESUME_UCONTEXT);
  context->uc_flags = 0;
  context->uc_link = nullptr;
  context->uc_mcontext.fault_address = 0;
  sigaltstack(nullptr, &context->uc_stack);
  sigprocmask(SIG_SETMASK, nullptr, &context->uc_sigmask);
}

namespace rt {

void PresetResumeFrame(char* block, const ContextRecord& context) {
  std::memcpy(block + (RT_RESUME_FAULT_STATE - RT_RESUME_HAND_OVER), &context.pstate, sizeof context.pstate);
}

}  // namespace rt
