// Processor faults arrive as signals (SIGSEGV, SIGBUS, SIGFPE, SIGTRAP) on an
// alternate signal stack.  Each is turned into an exception number,
// parameters and a context record and offered to the thread's registered
// handlers; a handler that continues execution has its changed context
// written back.  A touch of a guard page is offered as the guard-page
// exception and, when no handler takes it, grows the region by one page.
// The handlers run on the alternate signal stack, outside the program's.  A
// fault that no handler continues, and a signal that is no fault of the
// process's own, end the process with the signal's default action, a key
// read's raw terminal put back first.

#include <signal.h>

#include <cstdint>

#include "platform/default_action.h"
#include "platform/memory_map.h"
#include "platform/os_exceptions.h"
#include "platform/resume_stack.h"
#include "platform/signal_context.h"
#include "platform/stack_line.h"

namespace rt {

namespace {

constexpr size_t kAltStackSize = 64 * 1024;

// Offers the report; on a continue, writes the context back.
bool Offer(ExceptionReportRecord* report, ContextRecord* context, ucontext_t* uc) {
  if (DispatchException(report, context) != XCPT_CONTINUE_EXECUTION) return false;
  ContextToSignal(*context, uc);
  return true;
}

// The exception number of a floating-point fault: from the saved state when
// it tells, else from the signal's code.
uint32_t FloatingPointNumber(const ContextRecord& context, int code) {
  if (uint32_t number = FloatingFaultNumber(context); number != 0) return number;
  switch (code) {
    case FPE_FLTDIV: return XCPT_FLOAT_DIVIDE_BY_ZERO;
    case FPE_FLTOVF: return XCPT_FLOAT_OVERFLOW;
    case FPE_FLTUND: return XCPT_FLOAT_UNDERFLOW;
    case FPE_FLTRES: return XCPT_FLOAT_INEXACT_RESULT;
    default: return XCPT_FLOAT_INVALID_OPERATION;
  }
}

// Fills the report of a fault; false for a signal that is not one the
// registered handlers are offered (it takes its default action).
bool DescribeFault(int signal, const siginfo_t& info, const ucontext_t& uc, ContextRecord* context,
                   ExceptionReportRecord* report) {
  // A signal that another process or the program itself sent is no fault:
  // it ends the process.
  if (info.si_code <= 0) return false;
  MachineFault fault = ReadMachineFault(signal, info, uc, context);
  report->address = reinterpret_cast<void*>(ContextInstruction(*context));
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      if (fault.trap == MachineTrap::Overflow) {
        report->number = XCPT_INTEGER_OVERFLOW;
        return true;
      }
      if (fault.trap == MachineTrap::BoundRange) {
        report->number = XCPT_ARRAY_BOUNDS_EXCEEDED;
        return true;
      }
      report->number = XCPT_ACCESS_VIOLATION;
      report->parameterCount = 2;
      if (fault.trap == MachineTrap::PageFault) {
        report->parameters[0] = fault.accessKind;
        report->parameters[1] = reinterpret_cast<uintptr_t>(info.si_addr);
      } else {
        // A protection fault (a non-canonical address, a privileged
        // instruction) tells neither the kind nor the address.
        report->parameters[0] = XCPT_UNKNOWN_ACCESS;
        report->parameters[1] = 0;
      }
      return true;
    case SIGFPE:
      if (fault.trap == MachineTrap::DivideError || info.si_code == FPE_INTDIV) {
        report->number = XCPT_INTEGER_DIVIDE_BY_ZERO;
      } else if (fault.trap == MachineTrap::Overflow || info.si_code == FPE_INTOVF) {
        report->number = XCPT_INTEGER_OVERFLOW;
      } else if (fault.trap == MachineTrap::SimdFloatingPoint) {
        // SSE arithmetic runs with every exception masked; an unmasked one
        // would fault again at the same instruction.
        return false;
      } else {
        report->number = FloatingPointNumber(*context, info.si_code);
      }
      return true;
    case SIGTRAP:
      // The breakpoint reports the address after the trap, where execution
      // goes on.
      report->number = fault.trap == MachineTrap::Breakpoint ? XCPT_BREAKPOINT : XCPT_SINGLE_STEP;
      return true;
    default:
      return false;
  }
}

void OnFault(int signal, siginfo_t* info, void* raw) {
  auto* uc = static_cast<ucontext_t*>(raw);
  ContextRecord context;
  ContextFromSignal(*uc, &context);
  ExceptionReportRecord report{};
  if (!DescribeFault(signal, *info, *uc, &context, &report)) EndWithDefaultAction(signal);
  // A line that a continued overflow released is armed again once the
  // interrupted code runs above it.
  if (StackLineReleased()) RearmStackLineAbove(reinterpret_cast<char*>(ContextStack(context)) - kRedZone);

  if (report.number == XCPT_ACCESS_VIOLATION && signal == SIGSEGV) {
    auto* page = reinterpret_cast<void*>(report.parameters[1] & ~uintptr_t{kPageSize - 1});
    if (ReleaseGuardPage(page)) {
      report.number = XCPT_GUARD_PAGE_VIOLATION;
      if (Offer(&report, &context, uc)) return;
      MoveGuardBelow(page);
      return;  // the access is repeated on the committed page
    }
  }
  if (Offer(&report, &context, uc)) return;
  EndWithDefaultAction(signal);
}

// The alternate stack is the process's own storage: start-up maps nothing
// for it, and its pages are touched only by the handlers.  It serves the
// thread that installs the handlers, once.
alignas(64) char alternateStack[kAltStackSize];
bool installed;

void InstallAlternateStack() {
  stack_t alt{};
  alt.ss_sp = alternateStack;
  alt.ss_size = kAltStackSize;
  sigaltstack(&alt, nullptr);
}

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGTRAP};

// While one fault is handled the others are blocked: a fault in the handler
// itself ends the process with its default action instead of nesting.
void Install(int signal) {
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int other : kFaultSignals) sigaddset(&action.sa_mask, other);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallFaultSignals() {
  // Written at once: its page is mapped writable at the first touch.
  if (__atomic_exchange_n(&installed, true, __ATOMIC_RELAXED)) return;
  InstallAlternateStack();
  for (int signal : kFaultSignals) Install(signal);
}

}  // namespace rt
