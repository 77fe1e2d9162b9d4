// Reading from a POSIX file descriptor.

#include <errno.h>
#include <unistd.h>

#include "platform/failure_seam.h"
#include "platform/handle_wait.h"
#include "platform/stack_margin.h"
#include "platform/os_services.h"

namespace rt {

namespace {

// A read passes the failure seam before it reaches the descriptor. A system error ends here, where
// errno values without a case of their own, such as EIO, become ERROR_READ_FAULT.
ApiRet ReadErrorFromErrno(int error) {
  switch (error) {
    case EBADF: return ERROR_INVALID_HANDLE;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EFAULT: return ERROR_INVALID_ADDRESS;
    default: return ERROR_READ_FAULT;
  }
}

}  // namespace

ApiRet DosRead(int32_t handle, void* buffer, uint32_t count, uint32_t* read) {
  PrepareStackForSystemCall();
  *read = 0;
  if (ApiRet injected; TakeInjectedFailure(Service::Read, &injected)) return injected;
  if (count == 0) return NO_ERROR;
  if (ApiRet scripted; TakeScriptedRead(handle, buffer, count, read, &scripted)) return scripted;
  // A handle that would block is waited on until it gives bytes, its end or
  // an error.
  for (;;) {
    ssize_t n = ::read(handle, buffer, count);
    if (n >= 0) {
      *read = static_cast<uint32_t>(n);
      return NO_ERROR;
    }
    int error = errno;
    if (error == EINTR) continue;
    if (WouldBlock(error) && AwaitHandle(handle, false)) continue;
    return ReadErrorFromErrno(error);
  }
}

}  // namespace rt
