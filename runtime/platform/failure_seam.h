// A seam for tests and fuzzing: makes a chosen later call of an
// operating-system service fail, so that the runtime's refusal and failure
// paths run for real, and lets reads and writes of one handle be scripted.
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

// The services whose calls can be made to fail.  Reserve and Commit are the
// memory services; the others are the file, terminal and process services.
enum class Service : uint8_t {
  Reserve,           // DosAllocMem
  Commit,            // DosSetMem committing or guarding pages
  Write,             // DosWrite
  Read,              // DosRead
  QueryType,         // DosQueryHType
  Close,             // DosClose
  Delete,            // DosDelete
  Move,              // DosMove
  Seek,              // DosSetFilePtr
  Duplicate,         // DosDupHandle
  Lock,              // DosSetFileLocks
  TerminalOpen,      // opening the keyboard's terminal
  TerminalSettings,  // reading or changing the terminal's settings
  TerminalRead,      // reading a key's bytes
  Count
};

// The call of `service` after `skip` further successful ones fails with
// `code` (once).  A new request for the same service replaces the pending one.
void FailServiceCall(Service service, uint32_t skip, ApiRet code);

// Whether a failure requested for `service` is still waiting for its call.
bool ServiceFailurePending(Service service);

// The call of any file, terminal or process service (every service but
// Reserve and Commit) after `skip` further such calls fails with `code`
// (once).  Calls are counted from the request on.
void FailAnyServiceCall(uint32_t skip, ApiRet code);

// The number of file, terminal and process service calls made since the last
// FailAnyServiceCall (or since the start), and whether its failure was taken.
uint32_t ServiceCallsCounted();
bool AnyServiceFailureTaken();

// Forgets every pending failure.
void ClearServiceFailures();

// Inside the layer: true, with the code to return, when this call of
// `service` is the one to fail.
bool TakeInjectedFailure(Service service, ApiRet* code);

// Scripted transfers, for running input and output in process (fuzzing):
// while a script is set for a handle, DosRead (or DosWrite) on that handle
// calls it instead of the system.  The script stores the count it read (or
// wrote) and returns the service's result.  One script per direction; a null
// procedure ends it.
using ReadScript = ApiRet (*)(void* context, void* buffer, uint32_t count, uint32_t* read);
using WriteScript = ApiRet (*)(void* context, const void* buffer, uint32_t count, uint32_t* written);
void ScriptReads(int32_t handle, ReadScript script, void* context);
void ScriptWrites(int32_t handle, WriteScript script, void* context);

// Inside the layer: true, with the script's result, when the transfer is
// scripted.
bool TakeScriptedRead(int32_t handle, void* buffer, uint32_t count, uint32_t* read, ApiRet* rc);
bool TakeScriptedWrite(int32_t handle, const void* buffer, uint32_t count, uint32_t* written, ApiRet* rc);

// A scripted terminal for the keyboard services: while it is set, no
// terminal is opened or changed, and every byte the key reader waits for
// comes from the script.  The script is asked with the reader's time-out in
// milliseconds (negative: wait as long as it takes) and returns the byte, or
// kScriptedNoByte when none comes in that time, or kScriptedEnd when none
// can come any more.  A null procedure ends it.
inline constexpr int kScriptedNoByte = -1;
inline constexpr int kScriptedEnd = -2;
using TerminalScript = int (*)(void* context, int timeoutMs);
void ScriptTerminal(TerminalScript script, void* context);
bool TerminalScripted();
// Inside the layer: true, with the script's answer, when the terminal is
// scripted.
bool TakeScriptedTerminalByte(int timeoutMs, int* byte);

// Placed reservations, for tests that need regions at chosen addresses:
// while a placement is set, DosAllocMem asks it where a reservation of
// `size` bytes is to lie (null: where the system puts it), and maps it there
// when that range is free.  A null procedure ends it.
using ReservationPlacement = void* (*)(void* context, uint32_t size);
void PlaceReservations(ReservationPlacement placement, void* context);
// Inside the layer: the address asked for the reservation, or null.
void* TakeReservationPlace(uint32_t size);

}  // namespace rt
