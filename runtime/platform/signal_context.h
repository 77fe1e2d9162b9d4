// Between a fault signal and the context record offered to the exception
// handlers: what each architecture's signal-context file provides.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "platform/resume_layout.h"
#include "platform/machine.h"
#include "platform/os_exceptions.h"

namespace rt {

// The register state of the signal context, and back (the floating-point
// state when the context has it).
void ContextFromSignal(const ucontext_t& uc, ContextRecord* context);
void ContextToSignal(const ContextRecord& context, ucontext_t* uc);

// The processor's reason for a fault signal, as far as the signal context
// tells it.
enum class MachineTrap : uint8_t {
  Other,              // nothing more is known than the signal
  DivideError,        // integer division by zero (or its overflow)
  Overflow,           // the overflow trap instruction
  BoundRange,         // the bound-check trap instruction
  Breakpoint,         // the breakpoint instruction; execution goes on after it
  SingleStep,         // a trace trap
  PageFault,          // an access to a page, with its kind and address
  ProtectionFault,    // an access that tells neither kind nor address
  SimdFloatingPoint,  // an SSE (or other masked-by-default) floating-point fault
};

struct MachineFault {
  MachineTrap trap = MachineTrap::Other;
  uintptr_t accessKind = XCPT_UNKNOWN_ACCESS;  // of a page fault
};

// Reads the trap of a fault signal.  The context's instruction address is
// made the one the exception reports: the trap instruction itself for the
// overflow and bound traps, whatever the processor saved.
MachineFault ReadMachineFault(int signal, const siginfo_t& info, const ucontext_t& uc,
                              ContextRecord* context);

// The exception number of a floating-point fault from the state the context
// holds (the pending unmasked exceptions), or 0 when it tells nothing.
uint32_t FloatingFaultNumber(const ContextRecord& context);

// The argument of the runtime's debugger trap (MachineBreakpoint), read in a
// SIGTRAP handler from the trap's signal context.
uintptr_t DebuggerTrapArgument(const ucontext_t& uc);

// Moves the signal context of a breakpoint trap past the trap instruction,
// where the processor leaves the pc at it (arch/machine.h defines
// RT_BREAKPOINT_STOPS_AT_TRAP); elsewhere the pc is past it already.
#ifdef RT_BREAKPOINT_STOPS_AT_TRAP
void StepOverBreakpoint(ucontext_t* uc);
#else
inline void StepOverBreakpoint(ucontext_t*) {}
#endif

}  // namespace rt
