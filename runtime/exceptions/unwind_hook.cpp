/*
 * Holds the one replaceable hook for discarded stack ranges, starting with a no-op so that
 * TransferControl can call it without a null test.
 */
#include "exceptions/unwind_hook.h"

namespace rt {

namespace {
void IgnoreRange(uint32_t, void*) {}
}  // namespace

UnwindHookProcedure UnwindHook = IgnoreRange;

void SetUnwindHook(UnwindHookProcedure hook) { UnwindHook = hook; }

}  // namespace rt
