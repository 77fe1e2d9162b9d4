/*
 * Passes a debugger the addresses it needs in a record on the stack, through one call to a
 * function it can break on, then continues with the module table start that the record holds
 * afterwards.
 */
#include "exceptions/debugger_announcement.h"

#include "exceptions/runtime_flags.h"

// The empty assembly statement takes the pointer as input and clobbers memory, so the compiler
// must store the fields before it and cannot assume they are unchanged after it.
extern "C" void rt_debugger_announcement(volatile rt::DebuggerAnnouncement* announcement) {
  // The record escapes: a debugger stopped here may have changed it.
  asm volatile("" : : "r"(announcement) : "memory");
}

namespace rt {

const void* AnnounceToDebugger(const void* moduleTable, const void* signalBreakpoint) {
  volatile DebuggerAnnouncement announcement;
  announcement.signalBreakpoint = signalBreakpoint;
  announcement.runtimeFlags = &RuntimeFlags;
  announcement.moduleTable = moduleTable;
  announcement.moduleTableInUse = moduleTable;
  rt_debugger_announcement(&announcement);
  // Read back from the volatile record, not taken from the parameter, because otherwise a table
  // start replaced by the debugger would be lost. Undisturbed, it equals moduleTable.
  return announcement.moduleTableInUse;
}

}  // namespace rt
