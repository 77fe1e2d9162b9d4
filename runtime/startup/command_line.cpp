/*
 * Joins argv into one buffer, quoting the arguments that splitting at blanks would lose, and words
 * the refusal when no quoting works. The joined length is counted apart from what the buffer
 * holds, so cut text still counts in full.
 */
#include "startup/command_line.h"

#include "platform/os_services.h"
#include "platform/standard_error_line.h"
#include "startup/argument_table.h"

namespace rt {

namespace {

bool Contains(const char* text, char c) {
  for (; *text; ++text)
    if (*text == c) return true;
  return false;
}

}  // namespace

// Needs a capacity of at least 2, because capacity - 2 would wrap around below that.
CommandLineResult BuildCommandLine(int argc, char** argv, char* out, size_t capacity) {
  CommandLineResult result{CommandLineFault::None, 0};
  size_t used = 0;
  // The name leaves room for both NULs, the arguments for their own.
  auto put = [&](char c, size_t limit) {
    if (used < limit) out[used++] = c;
  };
  auto putText = [&](const char* text, size_t limit) {
    while (*text) put(*text++, limit);
  };
  putText(argc > 0 && argv[0] != nullptr ? argv[0] : "", capacity - 2);
  out[used++] = '\0';
  size_t argumentLimit = capacity - 1;
  size_t argumentLength = 0;  // as joined, whether or not it fits `out`
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (i > 1) put(' ', argumentLimit), ++argumentLength;
    bool quote = arg[0] == '\0' || arg[0] == '\'' || arg[0] == '"' || Contains(arg, ' ');
    bool hasQuotation = Contains(arg, '"');
    // Only the first such argument is recorded. An argument like a"b, without blanks and not
    // starting with a quote, goes through unquoted.
    if (quote && hasQuotation && Contains(arg, '\'') && result.fault == CommandLineFault::None)
      result = {CommandLineFault::Unquotable, i};
    // The argument say "hi" is enclosed in single quotes and counts 8 + 2 = 10 characters.
    char mark = hasQuotation ? '\'' : '"';
    if (quote) put(mark, argumentLimit), ++argumentLength;
    for (const char* at = arg; *at; ++at) ++argumentLength;
    putText(arg, argumentLimit);
    if (quote) put(mark, argumentLimit), ++argumentLength;
  }
  out[used++] = '\0';
  // An unquotable argument takes precedence over the length, and a length exactly at the limit
  // still passes.
  if (result.fault == CommandLineFault::None && argumentLength > static_cast<size_t>(kMaxArgumentText))
    result = {CommandLineFault::TooLong, 0};
  return result;
}

void ReportCommandLineFault(const CommandLineResult& result) {
  StandardErrorLine line;
  if (result.fault == CommandLineFault::Unquotable) {
    line.Text("Argument ");
    line.Decimal(result.argument);
    line.Text(" cannot be passed: it holds a blank, or is empty or starts with a quote, and holds both quote characters");
  } else {
    line.Text("The arguments cannot be passed: joined by blanks they are longer than 255 characters");
  }
  line.Write();
}

}  // namespace rt
