// The operating-system base services the runtime is written against, under
// the names and with the contracts the runtime relies on.  This layer is the
// only part of the runtime that talks to the host system.
#pragma once

#include <cstdint>

namespace rt {

using ApiRet = uint32_t;

// Result codes of the services (0 is success).
inline constexpr ApiRet NO_ERROR = 0;
inline constexpr ApiRet ERROR_FILE_NOT_FOUND = 2;
inline constexpr ApiRet ERROR_PATH_NOT_FOUND = 3;
inline constexpr ApiRet ERROR_TOO_MANY_OPEN_FILES = 4;
inline constexpr ApiRet ERROR_ACCESS_DENIED = 5;
inline constexpr ApiRet ERROR_INVALID_HANDLE = 6;
inline constexpr ApiRet ERROR_NOT_ENOUGH_MEMORY = 8;
inline constexpr ApiRet ERROR_WRITE_FAULT = 29;
inline constexpr ApiRet ERROR_READ_FAULT = 30;
inline constexpr ApiRet ERROR_SHARING_VIOLATION = 32;
inline constexpr ApiRet ERROR_LOCK_VIOLATION = 33;
inline constexpr ApiRet ERROR_INVALID_PARAMETER = 87;
inline constexpr ApiRet ERROR_BROKEN_PIPE = 109;
inline constexpr ApiRet ERROR_DISK_FULL = 112;
inline constexpr ApiRet ERROR_INVALID_ADDRESS = 487;
inline constexpr ApiRet ERROR_TIMEOUT = 640;

// Memory flags of DosAllocMem and DosSetMem.
inline constexpr uint32_t PAG_READ = 0x0001;
inline constexpr uint32_t PAG_WRITE = 0x0002;
inline constexpr uint32_t PAG_EXECUTE = 0x0004;
inline constexpr uint32_t PAG_GUARD = 0x0008;
inline constexpr uint32_t PAG_COMMIT = 0x0010;
inline constexpr uint32_t PAG_DECOMMIT = 0x0020;
inline constexpr uint32_t OBJ_TILE = 0x0040;
inline constexpr uint32_t PAG_DEFAULT = 0x0400;

inline constexpr uint32_t kPageSize = 4096;

// Reserves `size` bytes of address space (rounded up to pages) and stores its
// start in *base.  With PAG_COMMIT the whole region is committed at once.
ApiRet DosAllocMem(void** base, uint32_t size, uint32_t flags);

// Changes the pages [base, base + size) of a reserved region: PAG_COMMIT with
// PAG_DEFAULT commits them with the region's access; PAG_COMMIT with access
// bits and PAG_GUARD commits them as guard pages; PAG_DECOMMIT gives them up.
ApiRet DosSetMem(void* base, uint32_t size, uint32_t flags);

// Writes `count` bytes and stores the number written.  A partial write is
// continued, and a handle that would block is waited on, so the count is
// short (a success with a smaller count) only when the rest failed.
ApiRet DosWrite(int32_t handle, const void* buffer, uint32_t count, uint32_t* written);

// Reads at most `count` bytes and stores the number read; 0 bytes read is
// the end of the file.  A handle that would block is waited on.
ApiRet DosRead(int32_t handle, void* buffer, uint32_t count, uint32_t* read);

// Handle types: the low byte is the kind.  A character device also reports
// its attribute word.
inline constexpr uint32_t HANDTYPE_FILE = 0x0000;
inline constexpr uint32_t HANDTYPE_DEVICE = 0x0001;
inline constexpr uint32_t HANDTYPE_PIPE = 0x0002;
inline constexpr uint32_t HANDTYPE_NETWORK = 0x8000;
inline constexpr uint32_t DEVATTR_STDIN = 0x0001;
inline constexpr uint32_t DEVATTR_STDOUT = 0x0002;
inline constexpr uint32_t DEVATTR_NUL = 0x0004;
inline constexpr uint32_t DEVATTR_CLOCK = 0x0008;

// Reports the kind of a handle and, for a device, its attribute word.
ApiRet DosQueryHType(int32_t handle, uint32_t* type, uint32_t* attributes);

}  // namespace rt
