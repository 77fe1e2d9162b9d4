#include "exceptions/unwind_hook.h"

#include "output/write_statements.h"

namespace rt {

namespace {
void IgnoreRange(uint32_t, void*) {}
}  // namespace

UnwindHookProcedure UnwindHook = IgnoreRange;

void SetUnwindHook(UnwindHookProcedure hook) { UnwindHook = hook; }

void UnwindStackRange(void* lowest, void* highest) {
  EndDiversionOnExit(lowest, highest);
  auto length = static_cast<uint32_t>(static_cast<char*>(highest) - static_cast<char*>(lowest));
  UnwindHook(length, lowest);
}

}  // namespace rt
