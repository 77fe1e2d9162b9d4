// The command-line text that start-up splits, rebuilt from argv.
#pragma once

#include <cstddef>

namespace rt {

// Writes the program name, a NUL, the arguments joined by single blanks and
// a NUL into `out` (`capacity` bytes).  An argument that is empty, contains a
// blank or starts with a quote is enclosed in a quote character that it does
// not contain, so that splitting gives it back whole.  Text that does not fit
// is cut; both NULs are always written.
void BuildCommandLine(int argc, char** argv, char* out, size_t capacity);

}  // namespace rt
