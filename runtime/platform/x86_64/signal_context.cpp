// The signal context of x86-64 Linux: general registers by name, the FXSAVE
// image behind fpregs, the trap number and the page-fault error code.

#include "platform/signal_context.h"

#include <cstring>

#include "platform/x86/x87_status.h"

namespace rt {

// The flags name just the groups that were filled: segments are never claimed, and the
// floating-point image only after its copy. Without fpregs, `floatingPoint` keeps whatever it
// held, so readers must test the flag first.
void ContextFromSignal(const ucontext_t& uc, ContextRecord* context) {
  const greg_t* g = uc.uc_mcontext.gregs;
  context->flags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  context->rax = g[REG_RAX];
  context->rbx = g[REG_RBX];
  context->rcx = g[REG_RCX];
  context->rdx = g[REG_RDX];
  context->rsi = g[REG_RSI];
  context->rdi = g[REG_RDI];
  context->r8 = g[REG_R8];
  context->r9 = g[REG_R9];
  context->r10 = g[REG_R10];
  context->r11 = g[REG_R11];
  context->r12 = g[REG_R12];
  context->r13 = g[REG_R13];
  context->r14 = g[REG_R14];
  context->r15 = g[REG_R15];
  context->rbp = g[REG_RBP];
  context->rsp = g[REG_RSP];
  context->rip = g[REG_RIP];
  context->rflags = g[REG_EFL];
  if (uc.uc_mcontext.fpregs != nullptr) {
    // Copies the 512 bytes of the legacy image; wider vector state, such as the upper halves of
    // the YMM registers, is not part of the record.
    std::memcpy(&context->floatingPoint, uc.uc_mcontext.fpregs, sizeof(FloatingPointState));
    context->flags |= CONTEXT_FLOATING_POINT;
  }
}

// When `uc` is the context given to a signal handler, the values take effect as the handler
// returns and the kernel reloads the registers.
void ContextToSignal(const ContextRecord& context, ucontext_t* uc) {
  greg_t* g = uc->uc_mcontext.gregs;
  g[REG_RAX] = static_cast<greg_t>(context.rax);
  g[REG_RBX] = static_cast<greg_t>(context.rbx);
  g[REG_RCX] = static_cast<greg_t>(context.rcx);
  g[REG_RDX] = static_cast<greg_t>(context.rdx);
  g[REG_RSI] = static_cast<greg_t>(context.rsi);
  g[REG_RDI] = static_cast<greg_t>(context.rdi);
  g[REG_R8] = static_cast<greg_t>(context.r8);
  g[REG_R9] = static_cast<greg_t>(context.r9);
  g[REG_R10] = static_cast<greg_t>(context.r10);
  g[REG_R11] = static_cast<greg_t>(context.r11);
  g[REG_R12] = static_cast<greg_t>(context.r12);
  g[REG_R13] = static_cast<greg_t>(context.r13);
  g[REG_R14] = static_cast<greg_t>(context.r14);
  g[REG_R15] = static_cast<greg_t>(context.r15);
  g[REG_RBP] = static_cast<greg_t>(context.rbp);
  g[REG_RSP] = static_cast<greg_t>(context.rsp);
  g[REG_RIP] = static_cast<greg_t>(context.rip);
  g[REG_EFL] = static_cast<greg_t>(context.rflags);
  // Needs both an image in the record and a place for it: without the flag, the copy could load
  // indeterminate bytes into the unit.
  if ((context.flags & CONTEXT_FLOATING_POINT) && uc->uc_mcontext.fpregs != nullptr)
    std::memcpy(uc->uc_mcontext.fpregs, &context.floatingPoint, sizeof(FloatingPointState));
}

// The trap number and error code alone decide the result; the signal number, siginfo and record go
// unused.
MachineFault ReadMachineFault(int, const siginfo_t&, const ucontext_t& uc, ContextRecord*) {
  MachineFault fault = X86Fault(static_cast<uint32_t>(uc.uc_mcontext.gregs[REG_TRAPNO]),
                                 static_cast<uintptr_t>(uc.uc_mcontext.gregs[REG_ERR]));
  return fault;
}

uint32_t FloatingFaultNumber(const ContextRecord& context) {
  // A record without an image has no meaningful status and control words, so it yields 0.
  if (!(context.flags & CONTEXT_FLOATING_POINT)) return 0;
  return X87FaultNumber(context.floatingPoint.statusWord, context.floatingPoint.controlWord);
}

// RDI carries the first integer argument in the System V calling convention.
uintptr_t DebuggerTrapArgument(const ucontext_t& uc) {
  return static_cast<uintptr_t>(uc.uc_mcontext.gregs[REG_RDI]);
}

}  // namespace rt
