// Raises that no handler takes return to the raising operation, as when the
// user continues after the report: with the debugger flag set the report is
// replaced by a breakpoint trap, and the trap is passed over here.  The
// trapped exception is recorded.
#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>

#include "exceptions/runtime_flags.h"
#include "exceptions/thread_block.h"
#include "platform/signal_context.h"

namespace test {

struct Trapped {
  int count = 0;
  int code = -1, qualifier = -1, severity = -1;
  int32_t information = 0;
};

inline Trapped& LastTrapped() {
  static Trapped trapped;
  return trapped;
}

class ContinuingRaises {
 public:
  ContinuingRaises() {
    LastTrapped() = {};
    struct sigaction action {};
    action.sa_sigaction = OnTrap;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTRAP, &action, &saved_);
    savedFlags_ = rt::RuntimeFlags;
    rt::RuntimeFlags |= rt::kDebuggerBreak;
  }
  ~ContinuingRaises() {
    rt::RuntimeFlags = savedFlags_;
    sigaction(SIGTRAP, &saved_, nullptr);
  }
  ContinuingRaises(const ContinuingRaises&) = delete;
  ContinuingRaises& operator=(const ContinuingRaises&) = delete;

 private:
  static void OnTrap(int, siginfo_t*, void* raw) {
    auto* context = static_cast<ucontext_t*>(raw);
    rt::StepOverBreakpoint(context);  // execution goes on after the trap
    auto* record = reinterpret_cast<const rt::ExceptionRecord*>(rt::DebuggerTrapArgument(*context));
    Trapped& t = LastTrapped();
    ++t.count;
    t.code = record->code;
    t.qualifier = record->qualifier;
    t.severity = record->severity;
    t.information = record->information;
  }

  struct sigaction saved_ {};
  uint32_t savedFlags_ = 0;
};

}  // namespace test
