// Exception registration and delivery as the runtime expects it of the
// operating system: a per-thread chain of registration records, each naming a
// handler that is offered every exception the thread meets.
#pragma once

#include <cstdint>

#include "arch/context.h"
#include "platform/os_services.h"

namespace rt {

// Exception numbers.
inline constexpr uint32_t XCPT_GUARD_PAGE_VIOLATION = 0x80000001;
inline constexpr uint32_t XCPT_UNWIND = 0xC0000026;
inline constexpr uint32_t XCPT_ACCESS_VIOLATION = 0xC0000005;
inline constexpr uint32_t XCPT_ILLEGAL_INSTRUCTION = 0xC000001C;
inline constexpr uint32_t XCPT_FLOAT_DENORMAL_OPERAND = 0xC0000094;
inline constexpr uint32_t XCPT_FLOAT_DIVIDE_BY_ZERO = 0xC0000095;
inline constexpr uint32_t XCPT_FLOAT_INEXACT_RESULT = 0xC0000096;
inline constexpr uint32_t XCPT_FLOAT_INVALID_OPERATION = 0xC0000097;
inline constexpr uint32_t XCPT_FLOAT_OVERFLOW = 0xC0000098;
inline constexpr uint32_t XCPT_FLOAT_STACK_CHECK = 0xC0000099;
inline constexpr uint32_t XCPT_FLOAT_UNDERFLOW = 0xC000009A;
inline constexpr uint32_t XCPT_INTEGER_DIVIDE_BY_ZERO = 0xC000009B;
inline constexpr uint32_t XCPT_INTEGER_OVERFLOW = 0xC000009C;
inline constexpr uint32_t XCPT_ARRAY_BOUNDS_EXCEEDED = 0xC0000093;
inline constexpr uint32_t XCPT_BREAKPOINT = 0xC000009F;
inline constexpr uint32_t XCPT_SINGLE_STEP = 0xC00000A0;

// Handler flags of a report record.
inline constexpr uint32_t EH_NONCONTINUABLE = 0x01;
inline constexpr uint32_t EH_UNWINDING = 0x02;
inline constexpr uint32_t EH_EXIT_UNWIND = 0x04;

// Access kinds, the first parameter of an access violation.
inline constexpr uintptr_t XCPT_UNKNOWN_ACCESS = 0;
inline constexpr uintptr_t XCPT_READ_ACCESS = 1;
inline constexpr uintptr_t XCPT_WRITE_ACCESS = 2;
inline constexpr uintptr_t XCPT_EXECUTE_ACCESS = 4;

// Handler results.
inline constexpr int32_t XCPT_CONTINUE_SEARCH = 0;
inline constexpr int32_t XCPT_CONTINUE_EXECUTION = -1;

inline constexpr uint32_t kExceptionParameterCount = 4;

struct ExceptionReportRecord {
  uint32_t number;
  uint32_t handlerFlags;
  ExceptionReportRecord* nested;
  void* address;  // the faulting instruction
  uint32_t parameterCount;
  uintptr_t parameters[kExceptionParameterCount];
};

struct ExceptionRegistrationRecord;
using ExceptionHandler = int32_t (*)(ExceptionReportRecord* report,
                                     ExceptionRegistrationRecord* registration,
                                     ContextRecord* context, void* dispatcherContext);

struct ExceptionRegistrationRecord {
  ExceptionRegistrationRecord* previous;
  ExceptionHandler handler;
};

// The end of a thread's registration chain.
inline ExceptionRegistrationRecord* const kEndOfChain =
    reinterpret_cast<ExceptionRegistrationRecord*>(~uintptr_t{0});

// Links the record at the head of the calling thread's chain; fills in
// `previous`.
ApiRet DosSetExceptionHandler(ExceptionRegistrationRecord* registration);

// Removes the record from the head of the calling thread's chain.
ApiRet DosUnsetExceptionHandler(ExceptionRegistrationRecord* registration);

// Unwinds the calling thread's chain down to (not including) `target`, or the
// whole chain when `target` is null: every handler passed is called with an
// unwind notification (EH_UNWINDING, and EH_EXIT_UNWIND for the whole chain)
// and unlinked.  Execution resumes after the call.
ApiRet DosUnwindException(ExceptionRegistrationRecord* target, const void* resumeAddress,
                          ExceptionReportRecord* report);

// Offers an exception to the calling thread's handlers, newest first.
// Returns XCPT_CONTINUE_EXECUTION when a handler asked to continue (the
// context may have been changed), XCPT_CONTINUE_SEARCH when none did.
int32_t DispatchException(ExceptionReportRecord* report, ContextRecord* context);

// Installs the layer's fault signal handlers and the alternate signal stack of
// the calling thread.  Called once by start-up; later calls change nothing.
void InstallFaultSignals();

}  // namespace rt
