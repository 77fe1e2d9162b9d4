// The command-line text that start-up splits, rebuilt from argv.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

// Why an argument list cannot be handed to the program whole.
enum class CommandLineFault : uint8_t {
  None,
  // An argument that must be quoted (it is empty, holds a blank or starts
  // with a quote) holds both quote characters: no quoting gives it back.
  Unquotable,
  // The arguments joined by blanks pass the 255 characters that are split.
  TooLong,
};

struct CommandLineResult {
  CommandLineFault fault;
  int32_t argument;  // the first argument that cannot be passed (Unquotable)
};

// Writes the program name, a NUL, the arguments joined by single blanks and
// a NUL into `out` (`capacity` bytes).  An argument that is empty, contains a
// blank or starts with a quote is enclosed in a quote character that it does
// not contain, so that splitting gives it back whole.  Text that does not fit
// is cut; both NULs are always written.  The result says whether splitting
// gives every argument back whole.
CommandLineResult BuildCommandLine(int argc, char** argv, char* out, size_t capacity);

// Writes to standard error, as one line, why the arguments cannot be passed.
void ReportCommandLineFault(const CommandLineResult& result);

}  // namespace rt
