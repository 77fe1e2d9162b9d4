/*
 * Compares, measures and parses argument text and reports bad arguments. Reporting only prints and
 * sets exit code 2, so callers must return by themselves.
 */
#include <cstdint>

#include "probe_commands.h"
#include "probe_output.h"
#include "startup/program_entry.h"

namespace probe {

bool Equal(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

bool ParseNumber(const char* text, int32_t* value) {
  const char* at = text;
  bool negative = *at == '-';
  if (negative) ++at;
  // Without this, an empty text or a lone minus sign would parse as 0.
  if (*at == '\0') return false;
  int64_t magnitude = 0;
  for (; *at != '\0'; ++at) {
    if (*at < '0' || *at > '9') return false;
    magnitude = magnitude * 10 + (*at - '0');
    // Lets 2147483648 through, since with a minus sign it is INT32_MIN; the check after the loop
    // rejects it without one.
    if (magnitude > int64_t{INT32_MAX} + 1) return false;  // stops long digit strings too
  }
  int64_t signedValue = negative ? -magnitude : magnitude;
  if (signedValue > INT32_MAX) return false;
  *value = static_cast<int32_t>(signedValue);
  return true;
}

bool NumberArgument(const char* text, int32_t* value) {
  if (ParseNumber(text, value)) return true;
  PutText("error: not a 32-bit number: ");
  PutText(text);
  EndLine();
  rt::ExitCode = 2;
  return false;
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
