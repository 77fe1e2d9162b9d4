// The operating-system exception handler of the runtime.
#pragma once

#include "platform/os_exceptions.h"

namespace rt {

int32_t SystemExceptionHandler(ExceptionReportRecord* report, ExceptionRegistrationRecord* registration,
                               ContextRecord* context, void* dispatcherContext);

// Registers SystemExceptionHandler for the thread through its ThreadBlock.
void InstallExceptionHandler();

}  // namespace rt
