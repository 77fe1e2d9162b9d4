// Processor faults arrive as signals on an alternate signal stack.  Each is
// turned into an exception number, parameters and a context record and
// offered to the thread's registered handlers; a handler that continues
// execution has its changed context written back.  A touch of a guard page
// is offered as the guard-page exception and, when no handler takes it,
// grows the region by one page.  A fault that no handler continues ends the
// process with the signal's default action.

#include <signal.h>
#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "platform/memory_map.h"
#include "platform/os_exceptions.h"

namespace rt {

namespace {

constexpr size_t kAltStackSize = 64 * 1024;
constexpr uint64_t kPageFaultWrite = 0x2;  // bit 1 of the page-fault error code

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

void OnSegmentationFault(int signal, siginfo_t* info, void* raw) {
  auto* uc = static_cast<ucontext_t*>(raw);
  ContextRecord context;
  ContextFromSignal(*uc, &context);
  ExceptionReportRecord report{};
  report.address = reinterpret_cast<void*>(context.rip);
  report.parameterCount = 2;
  report.parameters[0] =
      (uc->uc_mcontext.gregs[REG_ERR] & kPageFaultWrite) ? XCPT_WRITE_ACCESS : XCPT_READ_ACCESS;
  report.parameters[1] = reinterpret_cast<uintptr_t>(info->si_addr);

  auto* page = reinterpret_cast<void*>(report.parameters[1] & ~uintptr_t{kPageSize - 1});
  if (signal == SIGSEGV && ReleaseGuardPage(page)) {
    report.number = XCPT_GUARD_PAGE_VIOLATION;
    if (Offer(&report, &context, uc)) return;
    MoveGuardBelow(page);
    return;  // the access is repeated on the committed page
  }
  report.number = XCPT_ACCESS_VIOLATION;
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

void Install(int signal, void (*handler)(int, siginfo_t*, void*)) {
  struct sigaction action {};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallFaultSignals() {
  if (installed) return;
  installed = true;
  InstallAlternateStack();
  Install(SIGSEGV, OnSegmentationFault);
  Install(SIGBUS, OnSegmentationFault);
}

}  // namespace rt
