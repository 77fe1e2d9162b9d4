// Opening a file by name on POSIX.

#include "platform/open_service.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/stack_margin.h"

namespace rt {

namespace {

// An errno without a case of its own, such as EIO, becomes ERROR_INVALID_PARAMETER, so a failed
// open never comes out as NO_ERROR.
ApiRet OpenErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
    case ELOOP: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG: return ERROR_FILENAME_EXCED_RANGE;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EFAULT: return ERROR_INVALID_ADDRESS;
    default: return ERROR_INVALID_PARAMETER;
  }
}

int FlagsOf(OpenHow how) {
  switch (how) {
    case OpenHow::Read: return O_RDONLY | O_CLOEXEC;
    case OpenHow::CreateTruncate: return O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC;
    case OpenHow::CreateAppend: return O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
  }
  // Reached only by a value outside the enumerators, which is opened for reading and so creates
  // and empties nothing.
  return O_RDONLY | O_CLOEXEC;
}

}  // namespace

ApiRet DosOpen(const char* name, OpenHow how, int32_t* handle) {
  PrepareStackForSystemCall();
  *handle = -1;
  int fd;
  do fd = open(name, FlagsOf(how), 0666);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return OpenErrorFromErrno(errno);
  // Opened for reading, a directory would fail at its first read.
  struct stat st;
  // Only a Read open gets here with a directory: the writing modes fail in open with EISDIR, which
  // maps to the same ERROR_ACCESS_DENIED. When fstat itself fails, the handle is still handed out.
  if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    // *handle is still -1 here, so the descriptor must be closed or it would leak.
    close(fd);
    return ERROR_ACCESS_DENIED;
  }
  *handle = fd;
  return NO_ERROR;
}

}  // namespace rt
