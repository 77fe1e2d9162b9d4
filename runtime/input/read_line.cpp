/*
 * Each reader checks the mode, settles on the current element and refuses the end of the file
 * before it takes anything. What it consumes is left as getPending, so the following element is
 * fetched only when a later operation settles. A failed step that is continued ends in a harmless
 * result.
 */
#include "input/read_line.h"

#include "files/file_error.h"
#include "input/read_chars.h"
#include "input/input_state.h"
#include "input/text_scan.h"
#include "strings/string_layouts.h"

namespace rt {

namespace {

// Settled on an element of a line: passes over the rest of it and its end.
void PassLineEnd(FileRecord* file) {
  while (!file->endOfLine && !file->atEof) AdvanceInput(file);
  // The line end is marked as consumed but not yet passed, so nothing of the next line is read
  // here.
  file->getPending = 1;
}

bool NotAtEnd(FileRecord* file, ExceptionQualifier qualifier) {
  Settle(file);
  if (!file->atEof) return true;
  RaiseFileError(file, 0, qualifier, ExcepAtEndOfFile);
  return false;
}

}  // namespace

uint8_t ReadCharacter(FileRecord* file) {
  if (!CheckOpenFor(file, kModeRead, ExcepReadText) || !NotAtEnd(file, ExcepReadText)) return ' ';
  uint8_t character = file->current;
  file->getPending = 1;
  return character;
}

void ReadLine(FileRecord* file, uint8_t* places, uint32_t capacity) {
  if (capacity > kMaxBoundedCapacity) capacity = kMaxBoundedCapacity;
  uint32_t length = 0;
  if (CheckOpenFor(file, kModeRead, ExcepReadln) && NotAtEnd(file, ExcepReadln)) {
    CharDestination destination{places, static_cast<int32_t>(capacity)};
    ReadChars(file, &destination);
    // ReadChars leaves the unused places in count: capacity 10 with 7 left gives length 3.
    length = capacity - static_cast<uint32_t>(destination.count);
    Settle(file);
    PassLineEnd(file);
  }
  SetBoundedStringLength(places, capacity, length);
}

void SkipLine(FileRecord* file) {
  if (!CheckOpenFor(file, kModeRead, ExcepReadln) || !NotAtEnd(file, ExcepReadln)) return;
  PassLineEnd(file);
}

}  // namespace rt
