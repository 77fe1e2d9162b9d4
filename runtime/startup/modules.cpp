#include "startup/modules.h"

#include <cstring>

#include "exceptions/debugger_announcement.h"
#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "memory/heap.h"

namespace rt {

namespace {

// The active check calls: the importing calls of the check entries that are
// running, innermost last.  A chain of imports deeper than this is not
// followed further.
constexpr int kMaxCheckDepth = 256;
CodeAddress activeChecks[kMaxCheckDepth];
int activeCheckCount;

// An exit node: the next node and the procedure (a 4-byte aligned heap
// block, copied in and out).
struct ExitNode {
  void* next;
  ExitProcedure procedure;
};
static_assert(sizeof(void*) != 4 || sizeof(ExitNode) == 8, "compiled code's 8-byte node");
void* exitChain;

}  // namespace

bool CheckModuleVersion(const uint8_t* name, uint32_t ownVersion, uint32_t expectedVersion,
                        CodeAddress importingCall) {
  for (int i = 0; i < activeCheckCount; ++i)
    if (activeChecks[i] == importingCall) return true;
  if (activeCheckCount == kMaxCheckDepth) return true;
  activeChecks[activeCheckCount++] = importingCall;
  if (ownVersion != 0 && ownVersion != expectedVersion) {
    RaiseWithText(ExcepInitialization, QualifierWord(ExcepIncorrectVersion, 0), 0, __builtin_return_address(0),
                  nullptr, name[0], name + 1);
  }
  return false;
}

void EndModuleCheck() {
  if (activeCheckCount > 0) --activeCheckCount;
}

void CheckModuleInterfaces(ModuleCheckEntry mainCheckEntry) {
  activeCheckCount = 0;
  if (mainCheckEntry != nullptr) mainCheckEntry(0);
}

void InitializeModules(const ModuleInitHook* start, const ModuleInitHook* end) {
  CodeAddress afterCall = __builtin_return_address(0);
  auto* table = static_cast<const ModuleInitHook*>(AnnounceToDebugger(start, DebuggerTrapAddress()));
  intptr_t size = reinterpret_cast<const char*>(end) - reinterpret_cast<const char*>(table);
  if (size == 0) return;
  if (size > 0 && size % static_cast<intptr_t>(sizeof(ModuleInitHook)) == 0) {
    auto hooks = static_cast<uint32_t>(size / static_cast<intptr_t>(sizeof(ModuleInitHook)));
    uint32_t done = 0;
    for (uint32_t passes = 0; passes <= hooks; ++passes) {
      for (uint32_t i = 0; i < hooks; ++i) {
        if (table[i]() && ++done == hooks) return;
      }
    }
  }
  SignalException(NewExceptionRecord(ExcepInitialization, afterCall, nullptr, QualifierWord(ExcepSupplyError, 1), 0));
}

void RegisterExitProcedure(ExitProcedure procedure) {
  void* node = nullptr;
  if (HeapAllocateExact(sizeof(ExitNode), 0, &node) == nullptr) return;  // reported by the heap
  ExitNode value{exitChain, procedure};
  std::memcpy(node, &value, sizeof value);
  exitChain = node;
}

void RunExitProcedures() {
  // Each node leaves the chain before its procedure runs, so a procedure
  // registered meanwhile becomes the head and runs next, once.
  while (exitChain != nullptr) {
    void* node = exitChain;
    ExitNode value;
    std::memcpy(&value, node, sizeof value);
    exitChain = value.next;
    HeapFreeExact(node, sizeof(ExitNode));
    value.procedure();
  }
}

}  // namespace rt
