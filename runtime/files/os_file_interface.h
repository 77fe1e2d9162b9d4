// The thin wrappers through which the runtime reaches the system's file
// services.  None raises; each turns the service's code into a simple result
// and, except OsRead (and OsWrite), records the code as the last OS result.
#pragma once

#include <cstdint>

namespace rt {

// Bits of the handle-type word.
inline constexpr uint16_t kHandleQueryFailed = 0x200;
inline constexpr uint16_t kHandleCharDevice = 0x80;
inline constexpr uint16_t kHandleStandardInput = 0x40;
inline constexpr uint16_t kHandleStandardOutput = 0x20;
inline constexpr uint16_t kHandleNullDevice = 0x10;
inline constexpr uint16_t kHandleClockDevice = 0x08;

inline constexpr uint32_t kLockTimeoutMs = 5000;

// True when the service failed.
bool LockRange(int32_t handle, int32_t offset, int32_t length);
bool UnlockRange(int32_t handle, int32_t offset, int32_t length);
bool DuplicateHandleTo(int32_t handle, int32_t target);
bool DeleteFile(const char* name);
bool MoveFile(const char* oldName, const char* newName);
// Handles 0 and 1 are never closed: false, and no call.
bool CloseHandle(int32_t handle);

// The new position, or -1.
int32_t SeekFile(int32_t handle, uint32_t origin, int32_t distance);
// A new handle for the same file, or -1.
int32_t DuplicateHandle(int32_t handle);
// The bytes read (0 at the end of the file), or -1.
int32_t OsRead(int32_t handle, void* buffer, uint32_t count);

void QueryHandleType(int32_t handle, uint16_t* word);

// DosWrite of `count` bytes: the count written, or -1 on an error.
int32_t OsWrite(uint32_t count, const void* bytes, int32_t handle);

}  // namespace rt
