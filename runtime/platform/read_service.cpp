// Reading from a POSIX file descriptor.

#include <errno.h>
#include <unistd.h>

#include "platform/failure_seam.h"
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
  ssize_t n;
  // EINTR means a signal came before any byte was read, so starting again loses no data.
  do {
    n = ::read(handle, buffer, count);
  } while (n < 0 && errno == EINTR);
  if (n < 0) return ReadErrorFromErrno(errno);
  *read = static_cast<uint32_t>(n);
  return NO_ERROR;
}

}  // namespace rt
