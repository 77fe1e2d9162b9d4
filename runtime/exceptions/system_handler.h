// The operating-system exception handler of the runtime.
#pragma once

#include "exceptions/thread_block.h"
#include "platform/os_exceptions.h"
#include "platform/resume_stack.h"

namespace rt {

// Turns a processor fault into an exception record, applies its fix-up and
// makes the interrupted thread signal the record in
// ResumeAfterSystemException (XCPT_CONTINUE_EXECUTION); passes unwind
// notifications and faults it does not know on (XCPT_CONTINUE_SEARCH).
// Breakpoints are dismissed.
int32_t SystemExceptionHandler(ExceptionReportRecord* report, ExceptionRegistrationRecord* registration,
                               ContextRecord* context, void* dispatcherContext);

// Registers SystemExceptionHandler for the thread through its ThreadBlock.
void InstallExceptionHandler();

}  // namespace rt

// The part of ResumeAfterSystemException written in C++: records the
// interrupted frame in the record and signals it on the thread's stack; when
// the exception is continued, releases the stack line of a stack overflow.
extern "C" void rt_signal_resumed_exception(rt::ExceptionRecord* record, const rt::ResumeHandOver* handOver);
