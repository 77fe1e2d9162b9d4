#include "memory/heap_lock.h"

#include "memory/heap.h"
#include "platform/mutex_services.h"
#include "platform/sanitizer_hooks.h"

namespace rt {

namespace {

// The stack that an allocation or a release uses below its lock hook, with
// the service calls it makes (at most about 600 bytes, 1,200 in the
// sanitizer build), and room to spare.
#if defined(RT_ASAN)
constexpr uint32_t kLockedSectionStack = 2 * kPageSize;
#else
constexpr uint32_t kLockedSectionStack = kPageSize;
#endif

// Touches the stack that the locked section is to use, from the top down,
// as a frame of that size is touched.  Where the stack runs out, its
// overflow happens here, before the mutex is requested, so that a handler
// that takes it leaves the heap unlocked; the section itself then never
// meets the end of the stack.
[[gnu::noinline]] void TouchLockedSectionStack() {
  auto* room = static_cast<volatile char*>(__builtin_alloca(kLockedSectionStack));
  for (uint32_t at = kLockedSectionStack; at > 0; at -= kPageSize) room[at - 1] = 0;
  room[0] = 0;
}

bool NoLock() { return true; }
void NoUnlock() {}

bool LockHeapMutex() {
  TouchLockedSectionStack();
  return DosRequestMutexSem(heapMutex, SEM_INDEFINITE_WAIT) == NO_ERROR;
}
void UnlockHeapMutex() { DosReleaseMutexSem(heapMutex); }

}  // namespace

HeapLockHook heapLockHook = NoLock;
HeapUnlockHook heapUnlockHook = NoUnlock;
uint32_t heapMutex;

void ResetHeapHooks() {
  if (heapMutex != 0) return;
  heapLockHook = NoLock;
  heapUnlockHook = NoUnlock;
}

uint32_t HeapEnableLocking() {
  if (heapMutex != 0) return NO_ERROR;
  MutexHandle handle = 0;
  if (ApiRet rc = DosCreateMutexSem(nullptr, &handle, 0, false); rc != NO_ERROR) return rc;
  // Stored before the hooks change, because LockHeapMutex requests whatever handle heapMutex
  // holds.
  heapMutex = handle;
  heapLockHook = LockHeapMutex;
  heapUnlockHook = UnlockHeapMutex;
  return NO_ERROR;
}

}  // namespace rt
