// Write statements on text files: the check at the start of a statement, its
// end, line ends, pages, the field-width check and the writing of characters
// and strings.  A statement is compiled as BeginWriteText, one formatting call
// per item, then Writeln or EndWrite.
#pragma once

#include <cstdint>

#include "output/file_record.h"

namespace rt {

inline constexpr int32_t kMaxFieldWidth = 32760;
inline constexpr int32_t kWidthAfterTooLarge = 12;

// Checks that the record is a text file open for writing; clears endOfLine.
// When the check fails and the program continues, the items of the
// statement write nothing: the record drops every character until the
// statement ends (EndWrite, Writeln, Page).
[[gnu::noinline]] void BeginWriteText(FileRecord* file);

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

// Ends the diversion of a failed statement on the record; true when there
// was one.
bool EndStatementDiversion(FileRecord* file);

// Ends the diversion of a record whose every field is about to be set anew:
// the kept fields are not put back.
[[gnu::always_inline]] inline void ForgetStatementDiversion(FileRecord* file) {
  if (diversion.file == file) [[unlikely]]
    diversion.file = nullptr;
}

// A non-local exit leaves a statement unfinished: its diversion ends.  A
// record inside the discarded stack [lowest, highest) is forgotten; any
// other gets its fields back.
void EndDiversionOnExit(const void* lowest, const void* highest);

// Ends a statement without a line end: flushes a character device.
void EndWrite(FileRecord* file);

// CR LF, flushed on a character device.
[[gnu::noinline]] void Writeln(FileRecord* file);

// CR when the line is not empty, then FF, flushed on a character device.
[[gnu::noinline]] void Page(FileRecord* file);

// ExcepTotalWidth unless 0 <= width <= 32760; continued, a negative width
// becomes 0 and a too large one 12.
void CheckWidth(FileRecord* file, int32_t* width);

// The character right-aligned in the field; nothing for width 0.
[[gnu::noinline]] void WriteChar(FileRecord* file, int32_t width, uint8_t character);

// The string right-aligned in the field and cut to it; nothing for width 0.
// A negative length raises ExcepTotalWidth (qualifier ExcepStringSizeError)
// with the length as information; continued, the item writes nothing.
[[gnu::noinline]] void WriteString(FileRecord* file, int32_t length, int32_t width, const void* characters);

}  // namespace rt
