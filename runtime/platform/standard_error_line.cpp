/*
 * Text and padding are appended up to a running length that stops at kTextCapacity, which leaves
 * Write its two bytes for the line end; Write then resets the length so the object can build
 * another line.
 */
#include "platform/standard_error_line.h"

#include "platform/os_services.h"

namespace rt {

void StandardErrorLine::Put(const uint8_t* bytes, uint32_t count) {
  uint32_t room = kTextCapacity - used_;
  if (count > room) count = room;
  for (uint32_t i = 0; i < count; ++i) bytes_[used_ + i] = bytes[i];
  used_ += count;
}

void StandardErrorLine::Blanks(uint32_t count) {
  for (; count > 0 && used_ < kTextCapacity; --count) bytes_[used_++] = ' ';
}

void StandardErrorLine::Text(const char* text) {
  uint32_t length = 0;
  while (text[length] != 0) ++length;
  Put(reinterpret_cast<const uint8_t*>(text), length);
}

void StandardErrorLine::Characters(const uint8_t* characters, uint32_t length, uint32_t width) {
  // Comparing first keeps the unsigned subtraction from wrapping when the text is wider than its
  // field.
  if (width > length) Blanks(width - length);
  Put(characters, length);
}

void StandardErrorLine::Decimal(int32_t value, uint32_t width) {
  uint8_t digits[11];  // a sign and ten digits
  uint8_t* first = digits + sizeof digits;
  // Negating as unsigned keeps the lowest value defined: -2147483648 becomes 2147483648, whose ten
  // digits and sign fill the array exactly.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The body runs once even for zero, which gives one digit.
  do {
    *--first = static_cast<uint8_t>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--first = '-';
  Characters(first, static_cast<uint32_t>(digits + sizeof digits - first), width);
}

void StandardErrorLine::Hex(uint32_t value) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  uint8_t digits[8];
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = static_cast<uint8_t>(kHexDigits[value & 0xF]);
  Put(digits, sizeof digits);
}

void StandardErrorLine::Write() {
  bytes_[used_] = '\r';
  bytes_[used_ + 1] = '\n';
  uint32_t written;
  DosWrite(2, bytes_, used_ + 2, &written);
  used_ = 0;
}

}  // namespace rt
