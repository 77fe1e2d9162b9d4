/*
 * Routes heap locking through two function pointers, with a nonzero heapMutex as the mark that the
 * switch to the semaphore has been made; a failed creation leaves all three variables unchanged.
 */
#include "memory/heap_lock.h"

#include "memory/heap.h"
#include "platform/mutex_services.h"

namespace rt {

namespace {

bool NoLock() { return true; }
void NoUnlock() {}

bool LockHeapMutex() { return DosRequestMutexSem(heapMutex, SEM_INDEFINITE_WAIT) == NO_ERROR; }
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
