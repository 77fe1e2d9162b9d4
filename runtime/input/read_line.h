// Reading characters and lines from a text file open for reading.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// The current character (a blank for a line end, which it passes over as
// well).  At the end of the file ExcepAtEndOfFile (ExcepReadText);
// continued: a blank.
uint8_t ReadCharacter(FileRecord* file);

// The rest of the current line into a BoundedString of `capacity` places
// (1 to 65535), cut to it; the rest of a longer line and the line end are
// passed over.  At the end of the file ExcepAtEndOfFile (ExcepReadln);
// continued: the empty string.
void ReadLine(FileRecord* file, uint8_t* places, uint32_t capacity);

// Passes over the rest of the current line and its line end.  At the end of
// the file ExcepAtEndOfFile (ExcepReadln); continued: nothing moves.
void SkipLine(FileRecord* file);

}  // namespace rt
