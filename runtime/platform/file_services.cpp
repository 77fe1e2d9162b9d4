// File and handle services on POSIX file descriptors.

#include <errno.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/failure_seam.h"
#include "platform/handle_wait.h"
#include "platform/os_services.h"
#include "platform/stack_margin.h"

namespace rt {

namespace {

// Writes to descriptors and classifies them, with results given as ApiRet codes. Both services
// clear their outputs before anything can fail, so an injected failure leaves zeros behind. The
// caller's fallback names the error for an errno that has no case here.
ApiRet ErrorFromErrno(int error, ApiRet fallback) {
  switch (error) {
    case EBADF: return ERROR_INVALID_HANDLE;
    case EPIPE: return ERROR_BROKEN_PIPE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case EACCES:
    case EPERM: return ERROR_ACCESS_DENIED;
    case EFAULT: return ERROR_INVALID_ADDRESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    default: return fallback;
  }
}

// Linux gives the null device the fixed number 1:3 (the memory devices'
// major, minor 3) wherever it is mounted: no lookup of /dev/null is needed.
bool IsNullDevice(const struct stat& st) { return st.st_rdev == makedev(1, 3); }

}  // namespace

ApiRet DosWrite(int32_t handle, const void* buffer, uint32_t count, uint32_t* written) {
  PrepareStackForSystemCall();
  *written = 0;
  if (ApiRet injected; TakeInjectedFailure(Service::Write, &injected)) return injected;
  if (count == 0) return NO_ERROR;
  if (ApiRet scripted; TakeScriptedWrite(handle, buffer, count, written, &scripted)) return scripted;
  // A short write goes on from where it stopped, and a handle that would
  // block is waited on: the count comes back short only when the rest
  // cannot be written.
  auto* at = static_cast<const char*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    ssize_t n = write(handle, at + done, count - done);
    if (n > 0) {
      done += static_cast<uint32_t>(n);
      continue;
    }
    if (n == 0) break;
    int error = errno;
    if (error == EINTR) continue;
    if (WouldBlock(error) && AwaitHandle(handle, true)) continue;
    if (done == 0) return ErrorFromErrno(error, ERROR_WRITE_FAULT);
    break;
  }
  *written = done;
  return NO_ERROR;
}

ApiRet DosQueryHType(int32_t handle, uint32_t* type, uint32_t* attributes) {
  PrepareStackForSystemCall();
  *type = 0;
  *attributes = 0;
  if (ApiRet injected; TakeInjectedFailure(Service::QueryType, &injected)) return injected;
  struct stat st;
  if (fstat(handle, &st) != 0) return ErrorFromErrno(errno, ERROR_INVALID_HANDLE);
  // The device number means something only for device nodes, hence this test first. A character
  // device that is neither null nor a terminal keeps attributes 0; directories and block devices
  // count as files.
  if (S_ISCHR(st.st_mode)) {
    *type = HANDTYPE_DEVICE;
    if (IsNullDevice(st))
      *attributes = DEVATTR_NUL;
    else if (isatty(handle))
      *attributes = DEVATTR_STDIN | DEVATTR_STDOUT;
  } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
    *type = HANDTYPE_PIPE;
  } else {
    *type = HANDTYPE_FILE;
  }
  return NO_ERROR;
}

}  // namespace rt

