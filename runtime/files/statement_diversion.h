// The diversion of a write statement whose record check failed
// (BeginWriteText): the record drops the statement's characters.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// A statement whose record check failed: the record's output fields, kept
// while it drops the statement's characters as a full string target does.
struct Diversion {
  FileRecord* file;  // null when no statement is diverted
  uint16_t flags;
  uint8_t endOfLine;
  int32_t remaining;
  uint8_t* cursor;
};
extern Diversion diversion;

// Gives the diverted record its kept fields back and ends the diversion.
void RestoreDivertedRecord();

// Ends the diversion of a failed statement on the record; true when there
// was one.  Every statement's end asks, so the answer "none" is inline.
[[gnu::always_inline]] inline bool EndStatementDiversion(FileRecord* file) {
  if (file == nullptr || diversion.file != file) [[likely]]
    return false;
  RestoreDivertedRecord();
  return true;
}

// Ends the diversion of a record whose every field is about to be set anew:
// the kept fields are not put back.
[[gnu::always_inline]] inline void ForgetStatementDiversion(FileRecord* file) {
  if (diversion.file == file) [[unlikely]]
    diversion.file = nullptr;
}

// A non-local exit leaves a statement unfinished: its diversion ends and the
// record gets its fields back, also when it lies inside the discarded stack
// [lowest, highest), whose records are released next.
void EndDiversionOnExit(const void* lowest, const void* highest);

}  // namespace rt
