// Reading from a string: a text record whose characters come from an area
// in memory and which is never refilled.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// Makes the record a text file open for reading over the `length`
// characters at `characters`, which must stay in place while it is read.
// The record is not listed and owns nothing.  Its lines end as in a file;
// after the last character comes a line end (unless the characters ended
// with one) and then the end of the file.
void BeginReadStr(FileRecord* file, uint32_t length, const uint8_t* characters);

}  // namespace rt
