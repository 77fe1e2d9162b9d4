/*
 * Rebuilds one command-line text from argv, cutting characters past a limit while still counting
 * on space for both NULs.
 */
#include "lifecycle/command_line.h"

namespace rt {

namespace {

bool Contains(const char* text, char c) {
  for (; *text; ++text)
    if (*text == c) return true;
  return false;
}

}  // namespace

void BuildCommandLine(int argc, char** argv, char* out, size_t capacity) {
  size_t used = 0;
  // The name leaves room for both NULs, the arguments for their own.
  auto put = [&](char c, size_t limit) {
    if (used < limit) out[used++] = c;
  };
  auto putText = [&](const char* text, size_t limit) {
    while (*text) put(*text++, limit);
  };
  // The capacity must be at least 2, or this subtraction wraps. With 8 bytes the name gets at most
  // 6.
  putText(argc > 0 && argv[0] != nullptr ? argv[0] : "", capacity - 2);
  out[used++] = '\0';
  size_t argumentLimit = capacity - 1;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (i > 1) put(' ', argumentLimit);
    bool quote = arg[0] == '\0' || arg[0] == '\'' || arg[0] == '"' || Contains(arg, ' ');
    // An argument such as a "b" has a blank and double quotes, so it is enclosed in single quotes.
    char mark = Contains(arg, '"') ? '\'' : '"';
    if (quote) put(mark, argumentLimit);
    putText(arg, argumentLimit);
    if (quote) put(mark, argumentLimit);
  }
  out[used++] = '\0';
}

}  // namespace rt
