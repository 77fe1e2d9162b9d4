// The buffer of a file record out to the system.
#pragma once

#include "files/file_record.h"

namespace rt {

// Writes the used part of the buffer to the handle and empties the buffer.
// A failed or short write raises ExcepOSFailure, unless the handle is the
// console (its bytes are lost and consoleOutputLost is set) or the record
// has kFlagQuietFailures.
void Flush(FileRecord* file);

// Puts one byte into the buffer of a record that writes to its handle (not a
// string or procedure target): a store, an increment and a decrement, with a
// flush when the buffer becomes full.
[[gnu::always_inline]] inline void PutBuffered(FileRecord* file, uint8_t byte) {
  *file->cursor++ = byte;
  if (--file->remaining == 0) Flush(file);
}

}  // namespace rt
