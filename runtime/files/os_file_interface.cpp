/*
 * Wraps the system's file services, at most one service call to a wrapper. Seeking and duplicating
 * collect their result in a local and hand it over only after success, which keeps the caller's
 * variable untouched on a failure. The handle type query exists in two forms, the recording one
 * built on the other, so both give the same bits.
 */
#include "files/os_file_interface.h"

#include "exceptions/thread_block.h"
#include "platform/file_handle_services.h"
#include "platform/os_services.h"

namespace rt {

namespace {

// Records the code as the last OS result and passes it on.
ApiRet Recorded(ApiRet rc) {
  SetLastOSResult(rc);
  return rc;
}

}  // namespace

ApiRet LockRange(int32_t handle, int32_t offset, int32_t length) {
  FileLock range{offset, length};
  // The service takes the range to unlock first and the range to lock second; a null leaves that
  // half out. UnlockRange passes the same two the other way round.
  return Recorded(DosSetFileLocks(handle, nullptr, &range, kLockTimeoutMs, 0));
}

ApiRet UnlockRange(int32_t handle, int32_t offset, int32_t length) {
  FileLock range{offset, length};
  return Recorded(DosSetFileLocks(handle, &range, nullptr, kLockTimeoutMs, 0));
}

ApiRet SeekFile(int32_t handle, uint32_t origin, int32_t distance, uint32_t* position) {
  uint32_t moved = 0;
  ApiRet rc = Recorded(DosSetFilePtr(handle, distance, origin, &moved));
  if (rc == NO_ERROR) *position = moved;
  return rc;
}

ApiRet DuplicateHandle(int32_t handle, int32_t* copy) {
  // All ones asks the service to choose a new handle. DuplicateHandleTo puts a definite handle in
  // the same place to have that one used.
  uint32_t made = 0xFFFFFFFFu;
  ApiRet rc = Recorded(DosDupHandle(handle, &made));
  if (rc == NO_ERROR) *copy = static_cast<int32_t>(made);
  return rc;
}

ApiRet DuplicateHandleTo(int32_t handle, int32_t target) {
  auto copy = static_cast<uint32_t>(target);
  return Recorded(DosDupHandle(handle, &copy));
}

ApiRet DeleteFile(const char* name) { return Recorded(DosDelete(name)); }

ApiRet MoveFile(const char* oldName, const char* newName) { return Recorded(DosMove(oldName, newName)); }

ApiRet OsRead(int32_t handle, void* buffer, uint32_t count, uint32_t* read) {
  ApiRet rc = DosRead(handle, buffer, count, read);
  if (rc != NO_ERROR) *read = 0;
  return rc;
}

ApiRet QueryHandleType(int32_t handle, uint16_t* word) { return Recorded(QueryHandleTypeUnrecorded(handle, word)); }

ApiRet QueryHandleTypeUnrecorded(int32_t handle, uint16_t* word) {
  uint32_t type = 0, attributes = 0;
  ApiRet rc = DosQueryHType(handle, &type, &attributes);
  if (rc != NO_ERROR) {
    *word = kHandleQueryFailed;
    return rc;
  }
  if ((type & 0xFF) != HANDTYPE_DEVICE) {
    *word = 0;
    return rc;
  }
  uint16_t result = kHandleCharDevice;
  // A network device keeps only kHandleCharDevice. A local device that is both standard input and
  // standard output gives 0x80 | 0x40 | 0x20 = 0xE0.
  if (!(type & HANDTYPE_NETWORK)) {
    if (attributes & DEVATTR_STDIN) result |= kHandleStandardInput;
    if (attributes & DEVATTR_STDOUT) result |= kHandleStandardOutput;
    if (attributes & DEVATTR_NUL) result |= kHandleNullDevice;
    if (attributes & DEVATTR_CLOCK) result |= kHandleClockDevice;
  }
  *word = result;
  return rc;
}

ApiRet CloseHandle(int32_t handle) {
  // The unsigned comparison holds for 0 and 1 alone: -1 becomes 0xFFFFFFFF and goes on to the
  // service.
  if (static_cast<uint32_t>(handle) <= 1) return NO_ERROR;
  return Recorded(DosClose(handle));
}

}  // namespace rt
