// Handle and name services on POSIX descriptors and paths.

#include "platform/failure_seam.h"
#include "platform/stack_margin.h"
#include "platform/file_handle_services.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

namespace rt {

namespace {

// Turns calls on handles and names into POSIX calls, and their errno values into ApiRet codes.
// Each Dos function prepares the stack, then gives TakeInjectedFailure the chance to supply the
// result, and only after that touches the descriptor or path. No state is kept here between calls:
// what lasts lies in the kernel's descriptors, file offsets and locks. An errno without a case of
// its own comes back as ERROR_INVALID_PARAMETER.
ApiRet ErrorFromErrno(int error) {
  switch (error) {
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EEXIST:
    case EISDIR:
    case EROFS: return ERROR_ACCESS_DENIED;
    case EMFILE:
    case ENFILE: return ERROR_TOO_MANY_OPEN_FILES;
    case EAGAIN: return ERROR_LOCK_VIOLATION;
    default: return ERROR_INVALID_PARAMETER;
  }
}

// The monotonic clock keeps a lock deadline in place when the system time is changed; 2 s and
// 500000000 ns give 2500.
uint64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec) / 1000000;
}

// One lock or unlock request on an open-file-description lock, retried
// while another process holds a conflicting lock and time is left.
ApiRet SetLock(int32_t handle, const FileLock& range, short type, uint32_t timeoutMs) {
  // The zeroed fields matter: open-file-description locks require l_pid to be 0.
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = range.offset;
  // To fcntl a length of 0 means up to the end of the file, however far it grows.
  lock.l_len = range.length;
  uint64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    if (fcntl(handle, F_OFD_SETLK, &lock) == 0) return NO_ERROR;
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) return ErrorFromErrno(errno);
    // Tested after the attempt, so a timeout of 0 still tries once. With 25 ms and 10 ms pauses
    // the attempts fall at about 0, 10, 20 and 30 ms.
    if (NowMs() >= deadline) return ERROR_LOCK_VIOLATION;
    timespec pause{0, 10 * 1000 * 1000};
    nanosleep(&pause, nullptr);
  }
}

}  // namespace

ApiRet DosClose(int32_t handle) {
  PrepareStackForSystemCall();
  if (ApiRet injected; TakeInjectedFailure(Service::Close, &injected)) return injected;
  // Linux has already released the descriptor when close reports EINTR; a second close could hit a
  // handle opened meanwhile.
  if (close(handle) != 0 && errno != EINTR) return ErrorFromErrno(errno);
  return NO_ERROR;
}

ApiRet DosDelete(const char* name) {
  PrepareStackForSystemCall();
  if (ApiRet injected; TakeInjectedFailure(Service::Delete, &injected)) return injected;
  if (unlink(name) != 0) return ErrorFromErrno(errno);
  return NO_ERROR;
}

ApiRet DosMove(const char* oldName, const char* newName) {
  PrepareStackForSystemCall();
  if (ApiRet injected; TakeInjectedFailure(Service::Move, &injected)) return injected;
  if (renameat2(AT_FDCWD, oldName, AT_FDCWD, newName, RENAME_NOREPLACE) == 0) return NO_ERROR;
  if (errno != EINVAL && errno != ENOSYS) return ErrorFromErrno(errno);
  // A file system without the no-replace rename: a new link fails when the
  // name exists.
  if (link(oldName, newName) != 0) return ErrorFromErrno(errno);
  unlink(oldName);
  return NO_ERROR;
}

ApiRet DosSetFilePtr(int32_t handle, int32_t distance, uint32_t method, uint32_t* newPosition) {
  PrepareStackForSystemCall();
  if (ApiRet injected; TakeInjectedFailure(Service::Seek, &injected)) return injected;
  int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : method == FILE_END ? SEEK_END : -1;
  if (whence < 0) return ERROR_INVALID_PARAMETER;
  // The distance is signed: -10 from FILE_END in a 100-byte file gives position 90.
  off_t at = lseek(handle, distance, whence);
  if (at < 0) return ErrorFromErrno(errno);
  *newPosition = static_cast<uint32_t>(at);
  return NO_ERROR;
}

ApiRet DosDupHandle(int32_t handle, uint32_t* newHandle) {
  PrepareStackForSystemCall();
  if (ApiRet injected; TakeInjectedFailure(Service::Duplicate, &injected)) return injected;
  // dup picks the lowest free descriptor, while dup2 first closes the target if it is open.
  int result = *newHandle == 0xFFFFFFFFu ? dup(handle) : dup2(handle, static_cast<int>(*newHandle));
  if (result < 0) return ErrorFromErrno(errno);
  *newHandle = static_cast<uint32_t>(result);
  return NO_ERROR;
}

ApiRet DosSetFileLocks(int32_t handle, const FileLock* unlock, const FileLock* lock, uint32_t timeoutMs,
                       uint32_t flags) {
  PrepareStackForSystemCall();
  if (ApiRet injected; TakeInjectedFailure(Service::Lock, &injected)) return injected;
  if (flags != 0) return ERROR_INVALID_PARAMETER;
  // The unlock comes first and is not undone when the lock then fails. Each request counts
  // timeoutMs afresh.
  if (unlock != nullptr)
    if (ApiRet rc = SetLock(handle, *unlock, F_UNLCK, timeoutMs); rc != NO_ERROR) return rc;
  if (lock == nullptr) return NO_ERROR;
  // fcntl answers EBADF both for a closed handle and for a write lock on a read-only one; the
  // F_GETFD probe tells them apart.
  ApiRet rc = SetLock(handle, *lock, F_WRLCK, timeoutMs);
  // A handle open only for reading can hold a read lock alone.
  if (rc == ERROR_INVALID_HANDLE && fcntl(handle, F_GETFD) >= 0) rc = SetLock(handle, *lock, F_RDLCK, timeoutMs);
  return rc;
}

}  // namespace rt
