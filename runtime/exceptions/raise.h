// Raising: filling an exception record and signalling it.  A raise either
// returns (the check was off, or the user continued) or does not return (a
// handler took the exception, or the program ended).
#pragma once

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "exceptions/thread_block.h"

namespace rt {

// The report of an exception that no handler took: it returns only when the
// program may continue.  The report lives above output and files
// (report/); start-up installs it.  Until then an exception that
// no handler takes ends the program with the exit code -1.
using UnhandledReport = void (*)(ExceptionRecord* record);
void SetUnhandledReport(UnhandledReport report);

// Increments the nesting count and fills record 0 (first level), record 1
// (nested) or, with two already active, record 1 as ExcepTermination with
// severity 3.  The text is emptied.
ExceptionRecord* NewExceptionRecord(uint32_t code, CodeAddress address, ProcedureFrame* frame,
                                    uint16_t qualifierWord, int32_t information);

// Copies at most 255 characters into the record's information text.
void SetExceptionText(uint32_t length, const void* characters, ExceptionRecord* record);

// Offers the record to the handlers of the active frames; when none takes it,
// reports it.  Decrements the nesting count and returns when the program may
// go on.
void SignalException(ExceptionRecord* record);

// Raises `code` at `address` in the current frame.
void RaiseAt(uint32_t code, uint16_t qualifierWord, int32_t information, CodeAddress address);

// Raises `code` at `address` in `frame` with the `length` characters at
// `characters` as information text (SetExceptionText: at most 255 are
// kept); no text when `length` is 0.  Returns when the program may go on.
void RaiseWithText(uint32_t code, uint16_t qualifierWord, int32_t information, CodeAddress address,
                   ProcedureFrame* frame, uint32_t length, const void* characters);

// Raises `code` at the place in compiled code whose call led to the runtime
// entry with machine frame `entryFrame`: the entry passes
// __builtin_frame_address(0), or the entry frame handed down to it.  Inline,
// so that the call site is found before any call of the entry's can reuse
// its frame.
[[gnu::always_inline]] inline void RaiseAtCaller(uint32_t code, uint16_t qualifierWord, int32_t information,
                                                 void* entryFrame) {
  RaiseAt(code, qualifierWord, information, CompiledCallSite(entryFrame));
}

// ExcepStringOverflow with `qualifier`, when the nearest compiled frame has
// the overflow check on; nothing otherwise.
[[gnu::noinline]] void RaiseStringOverflow(uint8_t qualifier);

// `count` characters cut to the `room` a string has: `room`, after the
// overflow with `qualifier` (RaiseStringOverflow), when there are more.
[[gnu::always_inline]] inline uint32_t CutToRoom(uint32_t count, uint32_t room, uint8_t qualifier) {
  if (count <= room) return count;
  RaiseStringOverflow(qualifier);
  return room;
}

// ExcepStringIndex with the index as information unless 1 <= index <= bound.
[[gnu::noinline]] void CheckStringIndex(int32_t index, int32_t bound);

// ExcepCASE with the selector as information, reported at `address`.
void RaiseCaseError(int32_t selector, CodeAddress address);

// ExcepUser with the message (length-prefixed) as text when not empty.
[[gnu::noinline]] void RaiseUserException(const uint8_t* message, int32_t information);

// The address of the breakpoint trap at which an unhandled exception stops
// when DebuggerBreak is set.
CodeAddress DebuggerTrapAddress();

// Re-signals the current exception as fatal (severity 2, no frame) to the
// handlers outside the current frame; halts with -1 should the report
// return.
[[noreturn, gnu::noinline]] void ResignalFatal();

}  // namespace rt
