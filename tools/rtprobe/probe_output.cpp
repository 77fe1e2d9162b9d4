/*
 * Gathers the pieces of one line in a shared buffer; nothing is written until EndLine sends the
 * whole line and empties the buffer for the next.
 */
#include "probe_output.h"

#include "exceptions/runtime_flags.h"
#include "files/file_lifecycle.h"
#include "output/write_statements.h"
#include "platform/os_services.h"

namespace probe {

namespace {

char line[1024];
int32_t used;

// Bytes past the 1024th are dropped, so an overlong line is cut short.
void PutByte(char c) {
  if (used < static_cast<int32_t>(sizeof line)) line[used++] = c;
}

}  // namespace

void PutText(const char* text) {
  while (*text) PutByte(*text++);
}

void PutBytes(const char* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) PutByte(bytes[i]);
}

void PutNumber(int64_t value) {
  // Negating in unsigned arithmetic keeps the lowest int64_t defined; -42 gives 42, whose digits
  // are stored as 2, 4 and put out backwards.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) PutByte('-');
  while (n > 0) PutByte(digits[--n]);
}

void EndLine() {
  if (rt::RuntimeFlags & rt::kStandardOutputOpened) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteString(&rt::standardOutput, used, used, line);
    rt::Writeln(&rt::standardOutput);
  } else {
    PutByte('\r');
    PutByte('\n');
    uint32_t written;
    rt::DosWrite(1, line, static_cast<uint32_t>(used), &written);
  }
  used = 0;
}

}  // namespace probe
