// The procedures told of every stack range that a transfer of control
// discards, [lowest, highest), before it jumps.  The layers above install
// them: output ends a write statement that the transfer leaves unfinished,
// files releases the file records that lay in the discarded frames.  A
// transfer that discards no range (Halt) tells them (null, null).
#pragma once

#include <cstdint>

namespace rt {

using UnwindHook = void (*)(const void* lowest, const void* highest);

// Who installed a hook; the hooks are called in this order.
enum class UnwindHookUser : uint8_t { StatementDiversion, FileRecords, Count };

// Installs `hook` (null: none) for `user`, in place of the one it had.
void SetUnwindHook(UnwindHookUser user, UnwindHook hook);
UnwindHook InstalledUnwindHook(UnwindHookUser user);

// Calls every installed hook with the discarded range.
void CallUnwindHooks(const void* lowest, const void* highest);

}  // namespace rt
