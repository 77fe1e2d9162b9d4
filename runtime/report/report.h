// The report of an exception that no handler took: a few lines on standard
// error (where, kind, category and name, qualifier, information, traceback),
// then the decision whether the program goes on.
#pragma once

#include <cstdint>

#include "exceptions/thread_block.h"
#include "frames/position_records.h"

namespace rt {

// Writes the report and returns only when the program may continue.  When it
// ends the program, the exit code is ExitCodeOfException of the record's code.
void ReportException(ExceptionRecord* record);

// The exit code of a program that the report ends: the exception's code,
// and 1 for the code 0, so that it never reads as success.
inline constexpr int32_t ExitCodeOfException(uint8_t code) { return code == 0 ? 1 : code; }

// The procedure, module and line of `address` in `frame`, from the frame's
// position record; empty when the frame has none.
SourcePosition FindSourcePosition(const ProcedureFrame* frame, CodeAddress address);

// The caller's frame and the return address into it; (null, null) for the
// outermost frame and for a frame called by it.
struct TracebackStep {
  ProcedureFrame* frame;
  CodeAddress address;
};
TracebackStep NextTracebackFrame(const ProcedureFrame* frame);

inline constexpr int kMaxTracebackEntries = 10;

}  // namespace rt
