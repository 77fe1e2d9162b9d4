// Moving an input record to its next element.
#pragma once

#include "files/file_record.h"

namespace rt {

// Text: the next character or line end.  CR, LF and CR LF each end a line,
// FF counts as LF, Ctrl-Z ends the data, a last line without its line end
// still gets one, and the end of file follows the last line end.  Other
// kinds: the next component of elementSize bytes.  Once at the end of the
// file the record stays there and reads nothing more.  Clears getPending.
void AdvanceInput(FileRecord* file);

}  // namespace rt
