// Filling and signalling exception records, and the raise entries of the
// runtime and of compiled code.

#include "exceptions/raise.h"

#include <cstring>

#include "exceptions/handlers.h"
#include "exceptions/runtime_flags.h"
#include "exceptions/termination.h"
#include "platform/machine.h"

namespace rt {

namespace {

// Stops in a breakpoint trap with the record at hand, for an attached
// debugger; without one the trap is passed over.
[[gnu::noinline]] void DebuggerTrap(ExceptionRecord* record) {
  MachineBreakpoint(record);
}

}  // namespace

CodeAddress DebuggerTrapAddress() { return reinterpret_cast<CodeAddress>(&DebuggerTrap); }

namespace {

UnhandledReport unhandledReport;

// Reports a record that no handler took, or hands it to the debugger.
void ReportUnhandled(ExceptionRecord* record) {
  if (RuntimeFlags & kDebuggerBreak)
    DebuggerTrap(record);
  else if (unhandledReport != nullptr)
    unhandledReport(record);
  else
    Halt(-1);
}

}  // namespace

void SetUnhandledReport(UnhandledReport report) { unhandledReport = report; }

ExceptionRecord* NewExceptionRecord(uint32_t code, CodeAddress address, ProcedureFrame* frame,
                                    uint16_t qualifierWord, int32_t information) {
  ThreadBlock* block = CurrentThreadBlock();
  int32_t active = block->nesting++;
  ExceptionRecord* record = &block->records[active == 0 ? 0 : 1];
  if (active <= 1) {
    record->code = static_cast<uint8_t>(code);
    record->qualifier = static_cast<uint8_t>(qualifierWord);
    record->level = active == 0 ? 0 : 1;
    record->severity = static_cast<uint8_t>(qualifierWord >> 8);
  } else {
    record->code = ExcepTermination;
    record->qualifier = ExcepNoQualifier;
    record->level = 1;
    record->severity = 3;
  }
  record->address = address;
  record->frame = frame;
  record->information = information;
  record->text[0] = 0;
  return record;
}

void SetExceptionText(uint32_t length, const void* characters, ExceptionRecord* record) {
  if (length > kInfoTextCapacity) length = kInfoTextCapacity;
  std::memcpy(record->text + 1, characters, length);
  record->text[0] = static_cast<uint8_t>(length);
}

[[gnu::noinline]] void SignalException(ExceptionRecord* record) {
  RT_ENTER_RUNTIME(own, record->address);
  OfferToHandlers(record, &own, own.machineFrame);
  ReportUnhandled(record);
  --CurrentThreadBlock()->nesting;
  RT_LEAVE(own);
}

void RaiseAt(uint32_t code, uint16_t qualifierWord, int32_t information, CodeAddress address) {
  SignalException(NewExceptionRecord(code, address, currentFrame, qualifierWord, information));
}

void RaiseWithText(uint32_t code, uint16_t qualifierWord, int32_t information, CodeAddress address,
                   ProcedureFrame* frame, uint32_t length, const void* characters) {
  ExceptionRecord* record = NewExceptionRecord(code, address, frame, qualifierWord, information);
  if (length > 0) SetExceptionText(length, characters, record);
  SignalException(record);
}

void RaiseStringOverflow(uint8_t qualifier) {
  if (!(StringCheckFlags() & kMarkerStringOverflowCheck)) return;
  RaiseAtCaller(ExcepStringOverflow, QualifierWord(qualifier, 0), 0, __builtin_frame_address(0));
}

void CheckStringIndex(int32_t index, int32_t bound) {
  if (index >= 1 && index <= bound) return;
  RaiseAtCaller(ExcepStringIndex, QualifierWord(ExcepNoQualifier, 0), index, __builtin_frame_address(0));
}

void RaiseCaseError(int32_t selector, CodeAddress address) {
  RaiseAt(ExcepCASE, QualifierWord(ExcepNoQualifier, 0), selector, address);
}

void RaiseUserException(const uint8_t* message, int32_t information) {
  RaiseWithText(ExcepUser, QualifierWord(ExcepNoQualifier, 0), information,
                CompiledCallSite(__builtin_frame_address(0)), currentFrame, message != nullptr ? message[0] : 0,
                message != nullptr ? message + 1 : nullptr);
}

// The current record: record 0 while one exception is signalled or handled,
// record 1 while a nested one is.
void ResignalFatal() {
  ThreadBlock* block = CurrentThreadBlock();
  ExceptionRecord* record = &block->records[block->nesting <= 1 ? 0 : 1];
  record->severity = 2;
  record->frame = nullptr;
  // The record is being signalled again: a fault during its report nests.
  ++block->nesting;
  RT_ENTER_RUNTIME(own, record->address);
  OfferToHandlers(record, own.link != nullptr ? own.link->link : nullptr, own.machineFrame);
  ReportUnhandled(record);
  Halt(-1);
}

}  // namespace rt
