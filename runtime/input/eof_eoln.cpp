#include "input/eof_eoln.h"

#include "files/file_error.h"
#include "input/advance_input.h"
#include "input/input_state.h"

namespace rt {

bool Eof(FileRecord* file) {
  if (!CheckInputState(file, ExcepEof)) return false;
  return EofUnchecked(file);
}

// The end of the file is refused also when this very test's advance finds
// it, not only when an earlier one did.
bool Eoln(FileRecord* file) {
  if (!CheckInputState(file, ExcepEoln)) return false;
  if (file->getPending) AdvanceInput(file);
  if (file->atEof) RaiseFileError(file, 0, ExcepEoln, ExcepAtEndOfFile);
  return file->endOfLine;
}

bool EofUnchecked(FileRecord* file) {
  if (file->getPending) AdvanceInput(file);
  return file->atEof;
}

bool EolnUnchecked(FileRecord* file) {
  if (file->getPending) AdvanceInput(file);
  return file->endOfLine;
}

}  // namespace rt
