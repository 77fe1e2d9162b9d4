#include "lifecycle/program_entry.h"
#include "probe_commands.h"
#include "probe_output.h"

namespace probe {

bool Equal(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

int32_t ParseNumber(const char* text) {
  bool negative = *text == '-';
  if (negative) ++text;
  int64_t value = 0;
  while (*text >= '0' && *text <= '9') value = value * 10 + (*text++ - '0');
  return static_cast<int32_t>(negative ? -value : value);
}

int32_t Length(const char* text) {
  int32_t n = 0;
  while (text[n]) ++n;
  return n;
}

void Usage(const char* text) {
  PutText("usage: ");
  PutText(text);
  EndLine();
  rt::ExitCode = 2;
}

}  // namespace probe
