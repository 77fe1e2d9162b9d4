#include "files/os_file_interface.h"

#include "exceptions/thread_block.h"
#include "platform/file_handle_services.h"
#include "platform/os_services.h"

namespace rt {

namespace {

// Records the code as the last OS result and says whether it is a failure.
bool Failed(ApiRet rc) {
  SetLastOSResult(rc);
  return rc != NO_ERROR;
}

}  // namespace

bool LockRange(int32_t handle, int32_t offset, int32_t length) {
  FileLock range{offset, length};
  return Failed(DosSetFileLocks(handle, nullptr, &range, kLockTimeoutMs, 0));
}

bool UnlockRange(int32_t handle, int32_t offset, int32_t length) {
  FileLock range{offset, length};
  return Failed(DosSetFileLocks(handle, &range, nullptr, kLockTimeoutMs, 0));
}

int32_t SeekFile(int32_t handle, uint32_t origin, int32_t distance) {
  uint32_t position = 0;
  if (Failed(DosSetFilePtr(handle, distance, origin, &position))) return -1;
  return static_cast<int32_t>(position);
}

int32_t DuplicateHandle(int32_t handle) {
  uint32_t copy = 0xFFFFFFFFu;
  if (Failed(DosDupHandle(handle, &copy))) return -1;
  return static_cast<int32_t>(copy);
}

bool DuplicateHandleTo(int32_t handle, int32_t target) {
  auto copy = static_cast<uint32_t>(target);
  return Failed(DosDupHandle(handle, &copy));
}

bool DeleteFile(const char* name) { return Failed(DosDelete(name)); }

bool MoveFile(const char* oldName, const char* newName) { return Failed(DosMove(oldName, newName)); }

int32_t OsRead(int32_t handle, void* buffer, uint32_t count) {
  uint32_t read = 0;
  if (DosRead(handle, buffer, count, &read) != NO_ERROR) return -1;
  return static_cast<int32_t>(read);
}

void QueryHandleType(int32_t handle, uint16_t* word) {
  uint32_t type = 0, attributes = 0;
  if (Failed(DosQueryHType(handle, &type, &attributes))) {
    *word = kHandleQueryFailed;
    return;
  }
  if ((type & 0xFF) != HANDTYPE_DEVICE) {
    *word = 0;
    return;
  }
  uint16_t result = kHandleCharDevice;
  if (!(type & HANDTYPE_NETWORK)) {
    if (attributes & DEVATTR_STDIN) result |= kHandleStandardInput;
    if (attributes & DEVATTR_STDOUT) result |= kHandleStandardOutput;
    if (attributes & DEVATTR_NUL) result |= kHandleNullDevice;
    if (attributes & DEVATTR_CLOCK) result |= kHandleClockDevice;
  }
  *word = result;
}

bool CloseHandle(int32_t handle) {
  if (static_cast<uint32_t>(handle) <= 1) return false;
  return Failed(DosClose(handle));
}

int32_t OsWrite(uint32_t count, const void* bytes, int32_t handle) {
  uint32_t written = 0;
  if (DosWrite(handle, bytes, count, &written) != NO_ERROR) return -1;
  return static_cast<int32_t>(written);
}

}  // namespace rt
