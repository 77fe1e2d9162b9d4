// The checks that every checked file operation makes of its record first.
#pragma once

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "files/file_record.h"

namespace rt {

// Kinds 2 and 3 are files of components elementSize bytes long.
inline constexpr uint8_t kLastFileKind = 3;

// Passes a record that is initialised (kind 1 to 3), has a known mode and no
// recorded error.  Otherwise raises ExcepUndefinedFile with the operation's
// qualifier and yields false: the operation then does nothing more.
bool CheckInputState(FileRecord* file, ExceptionQualifier qualifier);

// CheckInputState, and that the record is open in `mode` (kModeRead or
// kModeWrite; a record open for both passes either): ExcepIncorrectMode
// with the qualifier otherwise.  False when either fails.
bool CheckOpenFor(FileRecord* file, uint8_t mode, ExceptionQualifier qualifier);

}  // namespace rt
