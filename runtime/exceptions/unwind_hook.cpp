#include "exceptions/unwind_hook.h"

namespace rt {

namespace {
UnwindHook unwindHooks[static_cast<uint8_t>(UnwindHookUser::Count)];
}  // namespace

void SetUnwindHook(UnwindHookUser user, UnwindHook hook) { unwindHooks[static_cast<uint8_t>(user)] = hook; }

UnwindHook InstalledUnwindHook(UnwindHookUser user) { return unwindHooks[static_cast<uint8_t>(user)]; }

void CallUnwindHooks(const void* lowest, const void* highest) {
  for (UnwindHook hook : unwindHooks)
    if (hook != nullptr) hook(lowest, highest);
}

}  // namespace rt
