// The announcement of the runtime to an attached debugger at module
// initialisation.  A breakpoint at every start would stop every debugging
// session, so the runtime calls a never-inlined function with the addresses
// instead: a debugger sets its breakpoint there, reads the record and may
// change it (set DebuggerBreak through the flags' address, or replace the
// table start).  Without a debugger the call has no effect.
#pragma once

#include <cstdint>

namespace rt {

struct DebuggerAnnouncement {
  const void* signalBreakpoint;  // where an unhandled exception stops when DebuggerBreak is set
  uint32_t* runtimeFlags;        // the address of RuntimeFlags
  const void* moduleTable;       // the start of the module table, as announced
  const void* moduleTableInUse;  // the same start; the runtime goes on with this one
};

// Fills the record, announces it and returns the table start to use from
// here on.
const void* AnnounceToDebugger(const void* moduleTable, const void* signalBreakpoint);

}  // namespace rt

// The function a debugger breaks on.
extern "C" [[gnu::noinline]] void rt_debugger_announcement(volatile rt::DebuggerAnnouncement* announcement);
