// The per-thread chain of exception registrations.

#include "platform/os_exceptions.h"
#include "platform/thread_info.h"

namespace rt {

// The caller's record itself becomes the chain's new head, without a copy, so it must stay valid
// until it is unset or unwound.
ApiRet DosSetExceptionHandler(ExceptionRegistrationRecord* registration) {
  if (registration == nullptr) return ERROR_INVALID_PARAMETER;
  InstallFaultSignals();
  ThreadInfo& info = CurrentThreadInfo();
  registration->previous = info.registrations;
  info.registrations = registration;
  return NO_ERROR;
}

ApiRet DosUnsetExceptionHandler(ExceptionRegistrationRecord* registration) {
  ThreadInfo& info = CurrentThreadInfo();
  // Only the head can be removed: with B registered after A, unsetting A first fails and leaves
  // the chain as it was.
  if (registration == nullptr || info.registrations != registration) return ERROR_INVALID_PARAMETER;
  info.registrations = registration->previous;
  return NO_ERROR;
}

ApiRet DosUnwindException(ExceptionRegistrationRecord* target, const void* resumeAddress,
                          ExceptionReportRecord* report) {
  ThreadInfo& info = CurrentThreadInfo();
  ExceptionReportRecord unwind{};
  if (report == nullptr) {
    unwind.number = XCPT_UNWIND;
    report = &unwind;
  }
  // Flags are added to the caller's own report, so its number and earlier flags reach the handlers
  // unchanged.
  report->handlerFlags |= EH_UNWINDING;
  if (target == nullptr) report->handlerFlags |= EH_EXIT_UNWIND;
  report->address = const_cast<void*>(resumeAddress);
  // Stops with the target still registered; a null target runs the chain to its end.
  while (info.registrations != kEndOfChain && info.registrations != target) {
    ExceptionRegistrationRecord* record = info.registrations;
    // The handler's answer is ignored, and its record is unlinked only after it returns.
    record->handler(report, record, nullptr, nullptr);
    info.registrations = record->previous;
  }
  return NO_ERROR;
}

int32_t DispatchException(ExceptionReportRecord* report, ContextRecord* context) {
  for (ExceptionRegistrationRecord* record = CurrentThreadInfo().registrations;
       record != kEndOfChain && record != nullptr; record = record->previous) {
    // Handlers run newest first and share one context, so changes by a handler that declines
    // remain visible to the next.
    if (record->handler(report, record, context, nullptr) == XCPT_CONTINUE_EXECUTION)
      return XCPT_CONTINUE_EXECUTION;
  }
  return XCPT_CONTINUE_SEARCH;
}

}  // namespace rt
