#include "probe_output.h"

#include "platform/os_services.h"

namespace probe {

namespace {

char line[1024];
uint32_t used;

void PutByte(char c) {
  if (used < sizeof line) line[used++] = c;
}

}  // namespace

void PutText(const char* text) {
  while (*text) PutByte(*text++);
}

void PutBytes(const char* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) PutByte(bytes[i]);
}

void PutNumber(int64_t value) {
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
  PutByte('\r');
  PutByte('\n');
  uint32_t written;
  rt::DosWrite(1, line, used, &written);
  used = 0;
}

}  // namespace probe
