/*
 * Cuts the argument text at blanks, or at the matching quote when an argument opens with one,
 * until the text or the table's room runs out.
 */
#include "startup/argument_table.h"

namespace rt {

ArgumentTable argumentTable{nullptr, 1, {}};

int32_t BoundedLength(const char* text, int32_t limit) {
  int32_t n = 0;
  while (n < limit && text[n] != '\0') ++n;
  return n;
}

void SplitArguments(ArgumentTable* table, const char* text, int32_t length) {
  if (length > kMaxArgumentText) length = kMaxArgumentText;
  const char* at = text;
  int32_t rest = length;
  int32_t k = 1;
  for (;;) {
    while (rest > 0 && *at == ' ') ++at, --rest;
    if (rest == 0) return;
    char terminator = ' ';
    if (*at == '\'' || *at == '"') {
      terminator = *at;
      ++at, --rest;
    }
    const char* start = at;
    int32_t consumed = 0;
    bool terminated = false;
    while (rest > 0) {
      char c = *at++;
      --rest;
      ++consumed;
      if (c == terminator) {
        terminated = true;
        break;
      }
    }
    // A terminator was counted in consumed: ab and a closing quote give 3 - 1 = 2.
    table->entries[k] = {start, terminated ? consumed - 1 : consumed};
    // Stored after each argument, so entry 15 already holds the rest when the count jumps from 15
    // to 16.
    table->entries[k + 1] = {at, rest};
    ++table->argumentCount;
    ++k;
    if (rest == 0) return;
    if (table->argumentCount == kMaxSplitArguments + 1) {
      table->argumentCount = kArgumentEntries;
      return;
    }
  }
}

}  // namespace rt
