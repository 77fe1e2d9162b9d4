// Mutex semaphores: unnamed, private to the process, owned by one thread at
// a time; the owner may request one again (each request needs a release).
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

using MutexHandle = uint32_t;  // 0 is no semaphore

inline constexpr uint32_t SEM_INDEFINITE_WAIT = 0xFFFFFFFF;
inline constexpr uint32_t SEM_IMMEDIATE_RETURN = 0;

inline constexpr ApiRet ERROR_TOO_MANY_SEMAPHORES = 100;
inline constexpr ApiRet ERROR_TOO_MANY_SEM_REQUESTS = 103;
inline constexpr ApiRet ERROR_INVALID_NAME = 123;
inline constexpr ApiRet ERROR_NOT_OWNER = 288;

// Creates a semaphore, owned by the calling thread when `initiallyOwned`.
// Only unnamed semaphores exist (`name` must be null).
ApiRet DosCreateMutexSem(const char* name, MutexHandle* handle, uint32_t attributes, bool initiallyOwned);

// Waits at most `timeout` milliseconds (SEM_INDEFINITE_WAIT: without limit)
// for the semaphore; ERROR_TIMEOUT when it stays owned by another thread.
ApiRet DosRequestMutexSem(MutexHandle handle, uint32_t timeout);

// Gives up one request of the calling thread; ERROR_NOT_OWNER when it does
// not own the semaphore.
ApiRet DosReleaseMutexSem(MutexHandle handle);

}  // namespace rt
