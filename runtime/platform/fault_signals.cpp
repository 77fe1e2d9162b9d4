// Processor faults arrive as signals (SIGSEGV, SIGBUS, SIGFPE, SIGTRAP) on an
// alternate signal stack.  Each is turned into an exception number,
// parameters and a context record and offered to the thread's registered
// handlers; a handler that continues execution has its changed context
// written back.  A touch of a guard page is offered as the guard-page
// exception and, when no handler takes it, grows the region by one page.
// The handlers run on the alternate signal stack, outside the program's.  A
// fault that no handler continues, and a signal that is no fault of the
// process's own, end the process with the signal's default action.

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/memory_map.h"
#include "platform/os_exceptions.h"
#include "platform/resume_stack.h"
#include "platform/stack_line.h"

namespace rt {

namespace {

constexpr size_t kAltStackSize = 64 * 1024;
constexpr uint64_t kPageFaultWrite = 0x2;  // bit 1 of the page-fault error code

// Processor trap numbers.
constexpr uint64_t kTrapDivideError = 0;
constexpr uint64_t kTrapBreakpoint = 3;
constexpr uint64_t kTrapOverflow = 4;
constexpr uint64_t kTrapPageFault = 14;
constexpr uint64_t kTrapSimdFloatingPoint = 19;

// x87 status word bits.
constexpr uint16_t kX87Invalid = 0x01;
constexpr uint16_t kX87Denormal = 0x02;
constexpr uint16_t kX87ZeroDivide = 0x04;
constexpr uint16_t kX87Overflow = 0x08;
constexpr uint16_t kX87Underflow = 0x10;
constexpr uint16_t kX87Precision = 0x20;
constexpr uint16_t kX87ExceptionBits = 0x3F;
constexpr uint16_t kX87StackFault = 0x40;

bool installed;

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
    std::memcpy(&context->floatingPoint, uc.uc_mcontext.fpregs, sizeof(FloatingPointState));
    context->flags |= CONTEXT_FLOATING_POINT;
  }
}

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
  if ((context.flags & CONTEXT_FLOATING_POINT) && uc->uc_mcontext.fpregs != nullptr)
    std::memcpy(uc->uc_mcontext.fpregs, &context.floatingPoint, sizeof(FloatingPointState));
}

[[noreturn]] void EndWithDefaultAction(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// Offers the report; on a continue, writes the context back.
bool Offer(ExceptionReportRecord* report, ContextRecord* context, ucontext_t* uc) {
  if (DispatchException(report, context) != XCPT_CONTINUE_EXECUTION) return false;
  ContextToSignal(*context, uc);
  return true;
}

// The exception number of an x87 fault, from the exceptions that the saved
// status word holds and the control word leaves unmasked; the signal's code
// when the state says nothing.
uint32_t FloatingPointNumber(const ContextRecord& context, int code) {
  if (context.flags & CONTEXT_FLOATING_POINT) {
    const FloatingPointState& fp = context.floatingPoint;
    uint16_t pending = fp.statusWord & ~fp.controlWord & kX87ExceptionBits;
    if (pending & kX87Invalid) return (fp.statusWord & kX87StackFault) ? XCPT_FLOAT_STACK_CHECK
                                                                       : XCPT_FLOAT_INVALID_OPERATION;
    if (pending & kX87ZeroDivide) return XCPT_FLOAT_DIVIDE_BY_ZERO;
    if (pending & kX87Denormal) return XCPT_FLOAT_DENORMAL_OPERAND;
    if (pending & kX87Overflow) return XCPT_FLOAT_OVERFLOW;
    if (pending & kX87Underflow) return XCPT_FLOAT_UNDERFLOW;
    if (pending & kX87Precision) return XCPT_FLOAT_INEXACT_RESULT;
  }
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
bool DescribeFault(int signal, const siginfo_t& info, const ucontext_t& uc, const ContextRecord& context,
                   ExceptionReportRecord* report) {
  // A signal that another process or the program itself sent is no fault.
  if (info.si_code <= 0) return false;
  uint64_t trap = static_cast<uint64_t>(uc.uc_mcontext.gregs[REG_TRAPNO]);
  report->address = reinterpret_cast<void*>(context.rip);
  switch (signal) {
    case SIGSEGV:
    case SIGBUS:
      report->number = XCPT_ACCESS_VIOLATION;
      report->parameterCount = 2;
      if (trap == kTrapPageFault) {
        report->parameters[0] =
            (uc.uc_mcontext.gregs[REG_ERR] & kPageFaultWrite) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
        report->parameters[1] = reinterpret_cast<uintptr_t>(info.si_addr);
      } else {
        // A protection fault (a non-canonical address, a privileged
        // instruction) tells neither the kind nor the address.
        report->parameters[0] = XCPT_UNKNOWN_ACCESS;
        report->parameters[1] = 0;
      }
      return true;
    case SIGFPE:
      if (trap == kTrapDivideError || info.si_code == FPE_INTDIV) {
        report->number = XCPT_INTEGER_DIVIDE_BY_ZERO;
      } else if (trap == kTrapOverflow || info.si_code == FPE_INTOVF) {
        report->number = XCPT_INTEGER_OVERFLOW;
      } else if (trap == kTrapSimdFloatingPoint) {
        // SSE arithmetic runs with every exception masked; an unmasked one
        // would fault again at the same instruction.
        return false;
      } else {
        report->number = FloatingPointNumber(context, info.si_code);
      }
      return true;
    case SIGTRAP:
      // int3 reports the address after the trap byte, where execution goes on.
      report->number = trap == kTrapBreakpoint ? XCPT_BREAKPOINT : XCPT_SINGLE_STEP;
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
  if (!DescribeFault(signal, *info, *uc, context, &report)) EndWithDefaultAction(signal);
  // A line that a continued overflow released is armed again once the
  // interrupted code runs above it.
  if (StackLineReleased()) RearmStackLineAbove(reinterpret_cast<char*>(context.rsp) - kRedZone);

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

void InstallAlternateStack() {
  void* stack = mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (stack == MAP_FAILED) return;
  stack_t alt{};
  alt.ss_sp = stack;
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
  if (installed) return;
  installed = true;
  InstallAlternateStack();
  for (int signal : kFaultSignals) Install(signal);
}

}  // namespace rt
