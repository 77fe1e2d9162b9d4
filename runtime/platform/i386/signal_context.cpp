// The signal context of i386 Linux: general registers by name, the x87 state
// in the FSAVE part behind fpregs (from which the kernel restores the unit),
// the trap number and the page-fault error code.

#include "platform/signal_context.h"

#include <cstring>

#include "platform/x86/bound_decode.h"
#include "platform/x86/x87_status.h"

namespace rt {

void ContextFromSignal(const ucontext_t& uc, ContextRecord* context) {
  const greg_t* g = uc.uc_mcontext.gregs;
  context->flags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  context->eax = static_cast<uint32_t>(g[REG_EAX]);
  context->ebx = static_cast<uint32_t>(g[REG_EBX]);
  context->ecx = static_cast<uint32_t>(g[REG_ECX]);
  context->edx = static_cast<uint32_t>(g[REG_EDX]);
  context->esi = static_cast<uint32_t>(g[REG_ESI]);
  context->edi = static_cast<uint32_t>(g[REG_EDI]);
  context->ebp = static_cast<uint32_t>(g[REG_EBP]);
  context->esp = static_cast<uint32_t>(g[REG_ESP]);
  context->eip = static_cast<uint32_t>(g[REG_EIP]);
  context->eflags = static_cast<uint32_t>(g[REG_EFL]);
  if (uc.uc_mcontext.fpregs != nullptr) {
    std::memcpy(&context->floatingPoint, uc.uc_mcontext.fpregs, sizeof(FloatingPointState));
    context->flags |= CONTEXT_FLOATING_POINT;
  }
}

void ContextToSignal(const ContextRecord& context, ucontext_t* uc) {
  greg_t* g = uc->uc_mcontext.gregs;
  g[REG_EAX] = static_cast<greg_t>(context.eax);
  g[REG_EBX] = static_cast<greg_t>(context.ebx);
  g[REG_ECX] = static_cast<greg_t>(context.ecx);
  g[REG_EDX] = static_cast<greg_t>(context.edx);
  g[REG_ESI] = static_cast<greg_t>(context.esi);
  g[REG_EDI] = static_cast<greg_t>(context.edi);
  g[REG_EBP] = static_cast<greg_t>(context.ebp);
  g[REG_ESP] = static_cast<greg_t>(context.esp);
  g[REG_EIP] = static_cast<greg_t>(context.eip);
  g[REG_EFL] = static_cast<greg_t>(context.eflags);
  if ((context.flags & CONTEXT_FLOATING_POINT) && uc->uc_mcontext.fpregs != nullptr)
    std::memcpy(uc->uc_mcontext.fpregs, &context.floatingPoint, sizeof(FloatingPointState));
}

MachineFault ReadMachineFault(int, const siginfo_t&, const ucontext_t& uc, ContextRecord* context) {
  MachineFault fault = X86Fault(static_cast<uint32_t>(uc.uc_mcontext.gregs[REG_TRAPNO]),
                                 static_cast<uintptr_t>(uc.uc_mcontext.gregs[REG_ERR]));
  // The overflow trap reports the address after the instruction; the
  // exception names the instruction, as the bound trap does.
  if (fault.trap == MachineTrap::Overflow) context->eip -= kOverflowTrapLength;
  return fault;
}

uint32_t FloatingFaultNumber(const ContextRecord& context) {
  if (!(context.flags & CONTEXT_FLOATING_POINT)) return 0;
  return X87FaultNumber(static_cast<uint16_t>(context.floatingPoint.statusWord),
                        static_cast<uint16_t>(context.floatingPoint.controlWord));
}

uintptr_t DebuggerTrapArgument(const ucontext_t& uc) {
  return static_cast<uintptr_t>(uc.uc_mcontext.gregs[REG_EDI]);
}

}  // namespace rt
