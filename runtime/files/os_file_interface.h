// The thin wrappers through which the runtime reaches the system's file
// services.  None raises.
//
// One result convention: every wrapper returns the service's ApiRet code,
// NO_ERROR (0) on success, and hands what it yields (a position, a handle, a
// count) through an out-parameter.  The code is what callers keep as a
// record's last error and report, so a bool or a -1 would lose it; the
// system services below (platform/os_services.h) answer the same way.  Each
// wrapper also records the code as the last OS result, except OsRead and
// OsWrite, whose failures the caller raises or drops.
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

// Bits of the handle-type word.
inline constexpr uint16_t kHandleQueryFailed = 0x200;
inline constexpr uint16_t kHandleCharDevice = 0x80;
inline constexpr uint16_t kHandleStandardInput = 0x40;
inline constexpr uint16_t kHandleStandardOutput = 0x20;
inline constexpr uint16_t kHandleNullDevice = 0x10;
inline constexpr uint16_t kHandleClockDevice = 0x08;

inline constexpr uint32_t kLockTimeoutMs = 5000;

ApiRet LockRange(int32_t handle, int32_t offset, int32_t length);
ApiRet UnlockRange(int32_t handle, int32_t offset, int32_t length);
ApiRet DuplicateHandleTo(int32_t handle, int32_t target);
ApiRet DeleteFile(const char* name);
ApiRet MoveFile(const char* oldName, const char* newName);
// Handles 0 and 1 are never closed: NO_ERROR, no call and nothing recorded.
ApiRet CloseHandle(int32_t handle);

// `position` := the new position (untouched on a failure).
ApiRet SeekFile(int32_t handle, uint32_t origin, int32_t distance, uint32_t* position);
// `copy` := a new handle for the same file (untouched on a failure).
ApiRet DuplicateHandle(int32_t handle, int32_t* copy);
// `read` := the bytes read, 0 at the end of the file or on a failure.
ApiRet OsRead(int32_t handle, void* buffer, uint32_t count, uint32_t* read);
// `written` (when not null) := the bytes written, 0 on a failure.  Inline:
// every flush of a buffer goes through it.
inline ApiRet OsWrite(uint32_t count, const void* bytes, int32_t handle, uint32_t* written = nullptr) {
  uint32_t done = 0;
  ApiRet rc = DosWrite(handle, bytes, count, &done);
  if (written != nullptr) *written = rc == NO_ERROR ? done : 0;
  return rc;
}

// `word` := the handle-type bits above (kHandleQueryFailed on a failure).
ApiRet QueryHandleType(int32_t handle, uint16_t* word);
// The same, leaving the last OS result as it is: for a question asked on
// the way to another failure, whose code is the one to keep.
ApiRet QueryHandleTypeUnrecorded(int32_t handle, uint16_t* word);

}  // namespace rt
