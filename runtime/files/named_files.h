// Files named by the program: opening a text file variable on a name, and
// deleting and renaming files.  Names are given to the system as they are,
// without a shell or any expansion.  Every failure is ExcepOSFailure with
// the system's code as information and the name as text; a name that cannot
// be given whole (empty, longer than kFileNameCapacity, or holding a NUL) is
// refused the same way, with ERROR_INVALID_NAME or
// ERROR_FILENAME_EXCED_RANGE, before the system sees it.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// The longest name a file record holds (as ReleaseFile's copy does).
inline constexpr int32_t kFileNameCapacity = 254;

// How OpenNamedFile opens.
inline constexpr uint32_t kOpenRead = 0;    // an existing file, for reading
inline constexpr uint32_t kOpenWrite = 1;   // for writing, created or emptied
inline constexpr uint32_t kOpenAppend = 2;  // for writing at its end, created when missing

// Opens `file` as a text file on the `length` characters of `name`.  A
// listed record is discarded first (its file flushed and closed, its buffer
// returned); then the record is initialised and listed, gets a buffer and
// the name, and is closed at the end of the program if still open.  On a
// failure (qualifier ExcepOSOpen for reading, ExcepOSCreate for writing)
// the record stays listed and closed, with the error recorded: the input
// operations refuse it.  An unknown `how` is refused with
// ERROR_INVALID_PARAMETER.
void OpenNamedFile(FileRecord* file, uint32_t how, int32_t length, const uint8_t* name);

// Deletes the file.  Failure: ExcepOSFailure (no qualifier).
void DeleteFileByName(int32_t length, const uint8_t* name);

// Renames a file; an existing file of the new name is not replaced (the
// system's code for a denied access).  Failure: ExcepOSFailure (no
// qualifier) with the old name as text, or the new one when it is refused.
void RenameFileByName(int32_t oldLength, const uint8_t* oldName, int32_t newLength, const uint8_t* newName);

}  // namespace rt
