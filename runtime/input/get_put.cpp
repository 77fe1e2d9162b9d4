/*
 * Input advances lazily, with GetCore only marking the next element as wanted, while output moves
 * on at once.
 */
#include "input/get_put.h"

#include "files/file_error.h"
#include "input/advance_input.h"
#include "input/input_state.h"
#include "output/write_path.h"

namespace rt {

void Get(FileRecord* file) {
  if (CheckOpenFor(file, kModeRead, ExcepGet)) GetCore(file);
}

void GetCore(FileRecord* file) {
  // Of two Gets in a row, the second performs the advance that the first left pending.
  if (file->getPending) AdvanceInput(file);
  if (file->atEof) RaiseFileError(file, 0, ExcepGet, ExcepAtEndOfFile);
  file->getPending = 1;
}

void Put(FileRecord* file) {
  if (CheckOpenFor(file, kModeWrite, ExcepPut)) PutCore(file);
}

void PutCore(FileRecord* file) {
  if (file->kind == kFileText) return PutChar(file, file->current);
  auto size = static_cast<int32_t>(file->elementSize);
  file->cursor += size;
  file->remaining -= size;
  // With 8-byte components and 4 bytes remaining, no whole component fits, so the buffer goes out
  // now.
  if (file->remaining < size) Flush(file);
}

}  // namespace rt
