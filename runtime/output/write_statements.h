// Write statements on text files: the check at the start of a statement, its
// end, line ends, pages, the field-width check and the writing of characters
// and strings.  A statement is compiled as BeginWriteText, one formatting call
// per item, then Writeln or EndWrite.
#pragma once

#include <cstdint>

#include "files/file_record.h"
#include "files/statement_diversion.h"

namespace rt {

inline constexpr int32_t kMaxFieldWidth = 32760;
inline constexpr int32_t kWidthAfterTooLarge = 12;

// Checks that the record is a text file open for writing; clears endOfLine.
// When the check fails and the program continues, the items of the
// statement write nothing: the record drops every character until the
// statement ends (EndWrite, Writeln, Page).
[[gnu::noinline]] void BeginWriteText(FileRecord* file);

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
