// File services on handles and names, beyond reading and writing.
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

ApiRet DosClose(int32_t handle);
ApiRet DosDelete(const char* name);
// Renames a file; an existing file of the new name is not replaced.
ApiRet DosMove(const char* oldName, const char* newName);

// Move methods of DosSetFilePtr.
inline constexpr uint32_t FILE_BEGIN = 0;
inline constexpr uint32_t FILE_CURRENT = 1;
inline constexpr uint32_t FILE_END = 2;
ApiRet DosSetFilePtr(int32_t handle, int32_t distance, uint32_t method, uint32_t* newPosition);

// With *newHandle 0xFFFFFFFF a new handle is chosen; otherwise that handle is
// made to refer to the same file.
ApiRet DosDupHandle(int32_t handle, uint32_t* newHandle);

struct FileLock {
  int32_t offset;
  int32_t length;
};
// Unlocks `unlock` and locks `lock` (either may be null); waits up to
// `timeoutMs` for a conflicting lock of another process to go.
ApiRet DosSetFileLocks(int32_t handle, const FileLock* unlock, const FileLock* lock, uint32_t timeoutMs,
                       uint32_t flags);

}  // namespace rt
