// Filling an input buffer from the record's handle.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// Reads up to bufferSize bytes into the buffer and makes them the unconsumed
// input: the count read, 0 at the end of the data.  A failed read raises
// ExcepOSFailure (qualifier ExcepOSRead) and, continued, counts as 0 bytes.
int32_t RefillInput(FileRecord* file);

// For files of components: moves the unconsumed bytes at cursor (the start
// of a component split across reads) to the start of the buffer and reads
// until a whole component is there or the data ends.  The bytes now in the
// buffer.
int32_t RefillComponents(FileRecord* file);

}  // namespace rt
