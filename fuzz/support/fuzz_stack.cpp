/*
 * Prints the formatted message to standard error and aborts, which the fuzzer takes as a crash.
 */
#include "support/fuzz_stack.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace fuzz {

void Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fputs("fuzz: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
  std::abort();
}

}  // namespace fuzz
