#include "input/read_chars.h"

#include "input/advance_input.h"

namespace rt {

// The last character copied is consumed only when the copy ended because
// its count ran out; when nothing was copied, nothing is consumed.
void ReadChars(FileRecord* file, CharDestination* destination) {
  if (file->getPending) AdvanceInput(file);
  uint8_t* address = destination->address;
  int32_t count = destination->count;
  while (!file->endOfLine && count > 0) {
    *address++ = file->current;
    if (--count > 0) AdvanceInput(file);
  }
  file->getPending = address != destination->address && !file->endOfLine;
  destination->address = address;
  destination->count = count;
}

}  // namespace rt
