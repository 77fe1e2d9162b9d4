// The program's arguments: entry 0 is the program name, entries 1 to 14 the
// arguments, entry 15 (with argumentCount 16) the text that was not split.
// Entries point into the command-line text; nothing is copied.
#pragma once

#include <cstdint>

namespace rt {

inline constexpr int32_t kArgumentEntries = 16;
inline constexpr int32_t kMaxSplitArguments = 14;
inline constexpr int32_t kMaxArgumentText = 255;

struct ArgumentEntry {
  const char* start;
  int32_t length;
};

struct ArgumentTable {
  const char* argumentText;  // the text after the program name, when not empty
  int32_t argumentCount;     // used entries, entry 0 included
  ArgumentEntry entries[kArgumentEntries];
};

extern ArgumentTable argumentTable;

// Splits `text` (its first `length` bytes, at most 255 of them) into entries
// 1 to 15 of `table`, counting from the table's current argumentCount of 1.
void SplitArguments(ArgumentTable* table, const char* text, int32_t length);

// The number of bytes before the first NUL among the first `limit` bytes,
// and `limit` when there is none among them.
int32_t BoundedLength(const char* text, int32_t limit);

}  // namespace rt
