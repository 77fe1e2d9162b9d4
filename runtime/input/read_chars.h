// Copying the characters of the current line of a text file.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// Where the characters go and how many may still go there.
struct CharDestination {
  uint8_t* address;
  int32_t count;
};

// Copies characters of the current line until the line end or until the
// count is used up, and advances the destination past them.  A line end that
// stops the copy stays the current element; a copy stopped by its count
// leaves the last character copied consumed.  A count of 0 or less copies
// nothing.
void ReadChars(FileRecord* file, CharDestination* destination);

}  // namespace rt
