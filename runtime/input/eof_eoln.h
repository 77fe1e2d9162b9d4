// The end-of-file and end-of-line tests of an input file.  Each completes a
// pending advance first.
#pragma once

#include "files/file_record.h"

namespace rt {

// False when the record fails its check.
bool Eof(FileRecord* file);

// False when the record fails its check.  At the end of the file it raises
// ExcepAtEndOfFile and, continued, yields true.
bool Eoln(FileRecord* file);

bool EofUnchecked(FileRecord* file);
bool EolnUnchecked(FileRecord* file);

}  // namespace rt
