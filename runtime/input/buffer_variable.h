// The buffer variable of a file: the current character of a text file, the
// component at cursor of another file.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// Checks the record (null when it fails), completes a pending advance and
// gives the address of the buffer variable.
uint8_t* BufferVariable(FileRecord* file);

// The same without the check.
uint8_t* BufferVariableUnchecked(FileRecord* file);

}  // namespace rt
