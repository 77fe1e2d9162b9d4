// The seam of the platform layer's services: injected failures and
// scripted transfers.

#include "platform/failure_seam.h"

namespace rt {

namespace {

// A one-shot failure: while armed, each call that reaches it uses up one skip, and the call that
// finds none left gets the code and disarms it. With skip 2, two calls pass and the third fails.
struct PendingFailure {
  bool armed;
  uint32_t skip;
  ApiRet code;
};

constexpr auto kServiceCount = static_cast<unsigned>(Service::Count);

// Indexed by the service's value, one slot each: arming a service again replaces its earlier
// failure and skip.
PendingFailure pendingFailures[kServiceCount];
PendingFailure anyFailure;
uint32_t callsCounted;
bool anyTaken;

bool IsMemoryService(Service service) { return service == Service::Reserve || service == Service::Commit; }

// Writes `*code` only when it returns true.
bool Take(PendingFailure& pending, ApiRet* code) {
  if (!pending.armed) return false;
  if (pending.skip > 0) {
    --pending.skip;
    return false;
  }
  pending.armed = false;
  *code = pending.code;
  return true;
}

struct ReadTarget {
  int32_t handle;
  ReadScript script;
  void* context;
};
struct WriteTarget {
  int32_t handle;
  WriteScript script;
  void* context;
};
// One handle at a time in each direction; a null script means none, whatever the handle.
ReadTarget scriptedReads;
WriteTarget scriptedWrites;
TerminalScript terminalScript;
void* terminalContext;
ReservationPlacement reservationPlacement;
void* placementContext;

}  // namespace

void ScriptReads(int32_t handle, ReadScript script, void* context) { scriptedReads = {handle, script, context}; }

void ScriptWrites(int32_t handle, WriteScript script, void* context) { scriptedWrites = {handle, script, context}; }

// On false neither `*read` nor `*rc` has been written; on true both are the script's business and
// its result is in `*rc`.
bool TakeScriptedRead(int32_t handle, void* buffer, uint32_t count, uint32_t* read, ApiRet* rc) {
  if (scriptedReads.script == nullptr || handle != scriptedReads.handle) return false;
  *rc = scriptedReads.script(scriptedReads.context, buffer, count, read);
  return true;
}

bool TakeScriptedWrite(int32_t handle, const void* buffer, uint32_t count, uint32_t* written, ApiRet* rc) {
  if (scriptedWrites.script == nullptr || handle != scriptedWrites.handle) return false;
  *rc = scriptedWrites.script(scriptedWrites.context, buffer, count, written);
  return true;
}

void ScriptTerminal(TerminalScript script, void* context) {
  terminalScript = script;
  terminalContext = context;
}

bool TerminalScripted() { return terminalScript != nullptr; }

bool TakeScriptedTerminalByte(int timeoutMs, int* byte) {
  if (terminalScript == nullptr) return false;
  *byte = terminalScript(terminalContext, timeoutMs);
  return true;
}

void PlaceReservations(ReservationPlacement placement, void* context) {
  reservationPlacement = placement;
  placementContext = context;
}

void* TakeReservationPlace(uint32_t size) {
  return reservationPlacement == nullptr ? nullptr : reservationPlacement(placementContext, size);
}

void FailServiceCall(Service service, uint32_t skip, ApiRet code) {
  pendingFailures[static_cast<unsigned>(service)] = {true, skip, code};
}

bool ServiceFailurePending(Service service) { return pendingFailures[static_cast<unsigned>(service)].armed; }

// Restarts the count, so that it covers the calls since this arming.
void FailAnyServiceCall(uint32_t skip, ApiRet code) {
  anyFailure = {true, skip, code};
  callsCounted = 0;
  anyTaken = false;
}

uint32_t ServiceCallsCounted() { return callsCounted; }

bool AnyServiceFailureTaken() { return anyTaken; }

// Leaves the count and `anyTaken` as they are, still readable afterwards, and the scripts and
// placement in force.
void ClearServiceFailures() {
  for (PendingFailure& pending : pendingFailures) pending = {};
  anyFailure = {};
}

// The service's own failure goes first: a call it fails is neither counted nor charged to the skip
// of `anyFailure`. Memory services stop before both.
bool TakeInjectedFailure(Service service, ApiRet* code) {
  if (Take(pendingFailures[static_cast<unsigned>(service)], code)) return true;
  if (IsMemoryService(service)) return false;
  // Counted before the failure is tried, so the failing call is included: with skip 2 it is taken
  // at count 3. Counting goes on with nothing armed.
  ++callsCounted;
  if (!Take(anyFailure, code)) return false;
  anyTaken = true;
  return true;
}

}  // namespace rt
