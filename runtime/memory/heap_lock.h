// The heap's lock hooks, called around every allocation and release.  Both
// are procedures that do nothing until HeapEnableLocking switches them to the
// heap's mutex semaphore.
#pragma once

#include <cstdint>

namespace rt {

using HeapLockHook = bool (*)();  // false: the lock was refused
using HeapUnlockHook = void (*)();

extern HeapLockHook heapLockHook;
extern HeapUnlockHook heapUnlockHook;
extern uint32_t heapMutex;  // 0 until HeapEnableLocking creates it

// Sets both hooks to the procedure that does nothing, unless locking is on
// (once on, it stays on).
void ResetHeapHooks();

}  // namespace rt
