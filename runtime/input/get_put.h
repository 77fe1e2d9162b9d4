// Get and Put: moving a file to its next component.
#pragma once

#include "files/file_record.h"

namespace rt {

// Checks the record and that it is open for reading, then GetCore.  A record
// that fails a check is left as it was.
void Get(FileRecord* file);

// Completes a pending advance, raises ExcepAtEndOfFile at the end of the
// file, and leaves the buffer variable to be filled when it is next needed.
void GetCore(FileRecord* file);

// Checks the record and that it is open for writing, then PutCore.  A record
// that fails a check is left as it was.
void Put(FileRecord* file);

// Text: puts the buffer variable.  Other kinds: moves past the component at
// cursor and writes the buffer out when it has no room for another one.
void PutCore(FileRecord* file);

}  // namespace rt
