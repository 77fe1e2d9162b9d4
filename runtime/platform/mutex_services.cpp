// Mutex semaphores on recursive POSIX mutexes, kept in a fixed table; a
// handle is the table index plus one.

#include "platform/mutex_services.h"

#include <errno.h>
#include <pthread.h>
#include <time.h>

namespace rt {

namespace {

// Creating a semaphore claims the next table slot through an atomic counter and sets up a
// recursive mutex there. Requests and releases turn the handle back into that slot and translate
// the POSIX result into a service code. Slots are not given back, so at most 64 are handed out in
// the life of the process.
constexpr uint32_t kMaxMutexes = 64;

pthread_mutex_t mutexes[kMaxMutexes];
uint32_t mutexCount;  // entries handed out, taken atomically

pthread_mutex_t* MutexOf(MutexHandle handle) {
  uint32_t count = __atomic_load_n(&mutexCount, __ATOMIC_ACQUIRE);
  // Zero is refused before the subtraction below, which would wrap it to a huge index. With three
  // slots taken, handles 1 to 3 pass and 4 gives null.
  if (handle == 0 || handle > count || handle > kMaxMutexes) return nullptr;
  return &mutexes[handle - 1];
}

timespec Deadline(uint32_t milliseconds) {
  timespec at;
  clock_gettime(CLOCK_REALTIME, &at);
  at.tv_sec += milliseconds / 1000;
  at.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  // The timed lock rejects a tv_nsec of a full second or more. 1500 ms added at .700 s gives
  // 1200000000 ns, carried to .200 s two seconds on.
  if (at.tv_nsec >= 1000000000L) {
    at.tv_nsec -= 1000000000L;
    ++at.tv_sec;
  }
  return at;
}

}  // namespace

ApiRet DosCreateMutexSem(const char* name, MutexHandle* handle, uint32_t, bool initiallyOwned) {
  *handle = 0;
  if (name != nullptr) return ERROR_INVALID_NAME;
  uint32_t index = __atomic_load_n(&mutexCount, __ATOMIC_RELAXED);
  // A failed exchange reloads index with the current count, so the limit is tested again and no
  // two threads get the same slot.
  do {
    if (index >= kMaxMutexes) return ERROR_TOO_MANY_SEMAPHORES;
  } while (!__atomic_compare_exchange_n(&mutexCount, &index, index + 1, false, __ATOMIC_ACQ_REL,
                                        __ATOMIC_RELAXED));
  pthread_mutexattr_t attributes;
  pthread_mutexattr_init(&attributes);
  pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
  int rc = pthread_mutex_init(&mutexes[index], &attributes);
  pthread_mutexattr_destroy(&attributes);
  if (rc != 0) return ERROR_NOT_ENOUGH_MEMORY;
  if (initiallyOwned) pthread_mutex_lock(&mutexes[index]);
  *handle = index + 1;
  return NO_ERROR;
}

ApiRet DosRequestMutexSem(MutexHandle handle, uint32_t timeout) {
  pthread_mutex_t* mutex = MutexOf(handle);
  if (mutex == nullptr) return ERROR_INVALID_HANDLE;
  int rc;
  if (timeout == SEM_INDEFINITE_WAIT) {
    rc = pthread_mutex_lock(mutex);
  } else if (timeout == SEM_IMMEDIATE_RETURN) {
    rc = pthread_mutex_trylock(mutex);
  } else {
    timespec deadline = Deadline(timeout);
    // The deadline is absolute, so a retry does not lengthen the wait.
    do {
      rc = pthread_mutex_timedlock(mutex, &deadline);
    } while (rc == EINTR);
  }
  switch (rc) {
    case 0: return NO_ERROR;
    case EBUSY:
    case ETIMEDOUT: return ERROR_TIMEOUT;
    case EAGAIN: return ERROR_TOO_MANY_SEM_REQUESTS;
    default: return ERROR_INVALID_PARAMETER;
  }
}

ApiRet DosReleaseMutexSem(MutexHandle handle) {
  pthread_mutex_t* mutex = MutexOf(handle);
  if (mutex == nullptr) return ERROR_INVALID_HANDLE;
  return pthread_mutex_unlock(mutex) == 0 ? NO_ERROR : ERROR_NOT_OWNER;
}

}  // namespace rt
