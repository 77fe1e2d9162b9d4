// Support for fault tests: the runtime's exception handler on the test
// program stack, the code range of a faulting procedure, and the state that a
// transfer into a handler must restore.
#pragma once

#include <cstdint>

#include "exceptions/runtime_flags.h"
#include "exceptions/system_handler.h"
#include "exceptions/thread_block.h"
#include "frames/frames.h"
#include "support/program_stack.h"

namespace test {

// Runs f on the program stack with SystemExceptionHandler registered.
template <class F>
void WithSystemHandler(F&& f) {
  OnProgramStack([&] {
    rt::InstallExceptionHandler();
    f();
    rt::DosUnsetExceptionHandler(&rt::CurrentThreadBlock()->registration);
  });
}

// An exception that no handler takes is continued without a report, as when
// a debugger set DebuggerBreak.  A fault that no repair lets go on (an
// access violation) then ends the program, unless a debugger takes the trap
// (test::ContinuingRaises stands in for one).
inline void ContinueUnhandled() { rt::RuntimeFlags |= rt::kDebuggerBreak; }

// The code of a procedure placed in a section of its own, so that a test can
// tell whether an address lies in it.
struct CodeRange {
  const char* begin;
  const char* end;
  bool Contains(const void* address) const {
    return static_cast<const char*>(address) >= begin && static_cast<const char*>(address) < end;
  }
};

}  // namespace test

// Declares a compiled procedure in section kzf_NAME and its code range
// KzfRange_NAME().
#define FAULT_PROCEDURE_SECTION(name)                              \
  extern "C" const char __start_kzf_##name[], __stop_kzf_##name[]; \
  [[maybe_unused]] inline test::CodeRange KzfRange_##name() {      \
    return {__start_kzf_##name, __stop_kzf_##name};                \
  }
#define IN_FAULT_SECTION(name) [[gnu::noinline, gnu::section("kzf_" #name)]]
