// Opening a file by name.
#pragma once

#include <cstdint>

#include "platform/os_services.h"

namespace rt {

// How DosOpen opens a file.
enum class OpenHow : uint8_t {
  Read,             // an existing file, for reading
  CreateTruncate,   // for writing, created when missing, emptied when not
  CreateAppend,     // for writing at its end, created when missing
};

// The name is not a file name the system can take.
inline constexpr ApiRet ERROR_INVALID_NAME = 123;
// The name is longer than a name may be.
inline constexpr ApiRet ERROR_FILENAME_EXCED_RANGE = 206;

// Opens the NUL-terminated `name` as it is (no shell, no expansion) and
// stores the new handle in *handle.  The handle is not inherited by programs
// the process starts; a created file gets the permissions 0666 less the
// process's umask.  A directory is refused (ERROR_ACCESS_DENIED).
ApiRet DosOpen(const char* name, OpenHow how, int32_t* handle);

}  // namespace rt
