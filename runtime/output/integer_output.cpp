#include "output/integer_output.h"

#include "output/write_path.h"
#include "output/write_statements.h"

namespace rt {

void ConvertDigits(uint32_t* count, uint8_t* buffer, uint32_t radix, uint32_t value) {
  uint8_t reversed[32];
  uint32_t n = 0;
  if (radix == 10) {  // the common case, with a constant divisor
    do {
      reversed[n++] = static_cast<uint8_t>('0' + value % 10);
      value /= 10;
    } while (value != 0);
  } else {
    do {
      uint32_t r = value % radix;
      reversed[n++] = static_cast<uint8_t>(r <= 9 ? '0' + r : 'A' + (r - 10));
      value /= radix;
    } while (value != 0);
  }
  *count = n;
  for (uint32_t i = 0; i < n; ++i) buffer[i] = reversed[n - 1 - i];
}

void WriteInteger(FileRecord* file, int32_t width, int32_t value) {
  CheckWidth(file, &width);
  bool negative = value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  uint8_t digits[10];
  uint32_t n;
  ConvertDigits(&n, digits, 10, magnitude);
  WriteRepeated(file, width - static_cast<int32_t>(n) - (negative ? 1 : 0), ' ');
  if (negative) PutChar(file, '-');
  WriteBytes(file, n, digits);
}

}  // namespace rt
