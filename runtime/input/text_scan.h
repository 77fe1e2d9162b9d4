// Reading the items of a text file one element at a time: the skipping of blanks and line ends before a number,
// and the report of a malformed item.
#pragma once

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "files/file_record.h"
#include "input/advance_input.h"

namespace rt {

// Makes the current element valid: completes a pending advance.
[[gnu::always_inline]] inline void Settle(FileRecord* file) {
  if (file->getPending) AdvanceInput(file);
}

// True when the current (settled) element is a character that separates
// items: a blank, a tab or a line end; the end of the file too.
[[gnu::always_inline]] inline bool AtSeparator(const FileRecord* file) {
  return file->atEof || file->endOfLine || file->current == ' ' || file->current == '\t';
}

// Passes over blanks, tabs and line ends; the current element is then the
// first other character or the end of the file.
void SkipSeparators(FileRecord* file);

// Passes over the rest of a malformed item, up to the next separator.
void SkipItem(FileRecord* file);

// Raises `code` with `qualifier` and the file's name as text at the compiled
// caller, without recording it as the record's lastError: the file itself
// is sound, and reading goes on after the item.  Returns when continued.
[[gnu::noinline]] void RaiseItemError(FileRecord* file, ExceptionQualifier qualifier, ExceptionCode code);

}  // namespace rt
