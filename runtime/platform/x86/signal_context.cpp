// The signal context of x86 Linux, for x86-64 and i386: the general
// registers by the architecture's register table, the floating-point state
// behind fpregs (the FXSAVE image on x86-64, the FSAVE part from which the
// kernel restores the unit on i386), the trap number and the page-fault
// error code.

#include "platform/signal_context.h"

#include <cstring>

#include "arch/registers.h"
#include "platform/x86/bound_decode.h"
#include "platform/x86/x87_status.h"

namespace rt {

namespace {

uintptr_t FromSignal(const greg_t* g, const RegisterPlace& place) {
  return static_cast<uintptr_t>(g[place.signalSlot]);
}

void ToSignal(const ContextRecord& context, const RegisterPlace& place, greg_t* g) {
  g[place.signalSlot] = static_cast<greg_t>(context.*place.field);
}

}  // namespace

void ContextFromSignal(const ucontext_t& uc, ContextRecord* context) {
  const greg_t* g = uc.uc_mcontext.gregs;
  context->flags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  for (const RegisterPlace& place : kGeneralRegisters) context->*place.field = FromSignal(g, place);
  context->*kInstructionPointer.field = FromSignal(g, kInstructionPointer);
  context->*kFlagsRegister.field = FromSignal(g, kFlagsRegister);
  if (uc.uc_mcontext.fpregs != nullptr) {
    std::memcpy(&context->floatingPoint, uc.uc_mcontext.fpregs, sizeof(FloatingPointState));
    context->flags |= CONTEXT_FLOATING_POINT;
  }
}

void ContextToSignal(const ContextRecord& context, ucontext_t* uc) {
  greg_t* g = uc->uc_mcontext.gregs;
  for (const RegisterPlace& place : kGeneralRegisters) ToSignal(context, place, g);
  ToSignal(context, kInstructionPointer, g);
  ToSignal(context, kFlagsRegister, g);
  if ((context.flags & CONTEXT_FLOATING_POINT) && uc->uc_mcontext.fpregs != nullptr)
    std::memcpy(uc->uc_mcontext.fpregs, &context.floatingPoint, sizeof(FloatingPointState));
}

MachineFault ReadMachineFault(int, const siginfo_t&, const ucontext_t& uc, ContextRecord* context) {
  MachineFault fault = X86Fault(static_cast<uint32_t>(uc.uc_mcontext.gregs[REG_TRAPNO]),
                                 static_cast<uintptr_t>(uc.uc_mcontext.gregs[REG_ERR]));
  // The overflow trap (32-bit code only) reports the address after the
  // instruction; the exception names the instruction, as the bound trap does.
  if (fault.trap == MachineTrap::Overflow) context->*kInstructionPointer.field -= kOverflowTrapLength;
  return fault;
}

uint32_t FloatingFaultNumber(const ContextRecord& context) {
  if (!(context.flags & CONTEXT_FLOATING_POINT)) return 0;
  return X87FaultNumber(static_cast<uint16_t>(context.floatingPoint.statusWord),
                        static_cast<uint16_t>(context.floatingPoint.controlWord));
}

uintptr_t DebuggerTrapArgument(const ucontext_t& uc) {
  return FromSignal(uc.uc_mcontext.gregs, kGeneralRegisters[kRegisterDi]);
}

}  // namespace rt
