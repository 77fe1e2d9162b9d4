// The runtime's operating-system exception handler.

#include "exceptions/system_handler.h"

#include "exceptions/thread_block.h"

namespace rt {

int32_t SystemExceptionHandler(ExceptionReportRecord* report, ExceptionRegistrationRecord*,
                               ContextRecord* context, void*) {
  if (report->handlerFlags & EH_UNWINDING) return XCPT_CONTINUE_SEARCH;
  if (report->number == XCPT_BREAKPOINT) return XCPT_CONTINUE_EXECUTION;
  if (context == nullptr || (context->flags & (CONTEXT_CONTROL | CONTEXT_INTEGER)) !=
                                (CONTEXT_CONTROL | CONTEXT_INTEGER))
    return XCPT_CONTINUE_SEARCH;
  return XCPT_CONTINUE_SEARCH;
}

void InstallExceptionHandler() {
  ThreadBlock* block = CurrentThreadBlock();
  block->registration.handler = SystemExceptionHandler;
  block->signature[0] = kSignatureHigh;
  block->signature[1] = kSignatureLow;
  DosSetExceptionHandler(&block->registration);
}

}  // namespace rt
