#include "output/integer_output.h"

#include "output/digit_pairs.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "strings/short_moves.h"

namespace rt {

namespace {

// The number of decimal digits of `value` (1 to 10), without a branch: the
// bit length gives it to within one, a power of ten settles it.
[[gnu::always_inline]] inline uint32_t DecimalDigitCount(uint32_t value) {
  static constexpr uint32_t kPowers[10] = {0,      10,      100,      1000,      10000,
                                           100000, 1000000, 10000000, 100000000, 1000000000};
  uint32_t bits = 32 - static_cast<uint32_t>(__builtin_clz(value | 1));
  uint32_t guess = (bits * 1233) >> 12;  // 1233 / 4096 is just below log10(2)
  return guess + (value >= kPowers[guess] ? 1 : 0);
}

// The ten decimal digits of `value`, leading zeros included, into the ten
// bytes that end at `end`.  Always the same work, so the time does not
// depend on the number of digits.
[[gnu::always_inline]] inline void PutTenDigits(uint8_t* end, uint32_t value) {
  uint32_t high = value / 100000000;  // 0 to 42
  uint32_t low = value % 100000000;
  uint32_t upper = low / 10000;
  uint32_t lower = low % 10000;
  PutPair(end - 10, high);
  PutPair(end - 8, upper / 100);
  PutPair(end - 6, upper % 100);
  PutPair(end - 4, lower / 100);
  PutPair(end - 2, lower % 100);
}

// A field of up to this many characters is built whole and put in one run.
constexpr uint32_t kBuiltField = 32;

// The most that CopyNarrowField copies.
constexpr uint32_t kNarrowField = 12;

// Copies the `count` (1 to 12) bytes that end at `end`, at least 4 bytes
// into their buffer, to `to`, with no branch: the number of characters of a
// value is as good as random, and a mispredicted branch costs more than the
// copy.  Three bytes at positions 0 to 2 (cut to the field) hold a field of
// 1 to 3; three overlapping words hold one of 4 to 12, and go to a scratch
// word for a shorter one.
[[gnu::always_inline]] inline void CopyNarrowField(uint8_t* to, const uint8_t* end, uint32_t count) {
  const uint8_t* from = end - count;
  uint32_t last = count - 1;
  uint32_t second = last < 1 ? last : 1;
  uint32_t third = last < 2 ? last : 2;
  uint8_t b0 = from[0], b1 = from[second], b2 = from[third];
  // All three words at the last one for a short field, which starts before
  // `from`; the choices are made with masks, which the compiler keeps as
  // they are instead of turning them into a branch.
  uintptr_t words = 0 - static_cast<uintptr_t>(count >= 4);
  int32_t tail = static_cast<int32_t>(count) - 4;
  int32_t middle = tail < 4 ? tail : 4;
  int32_t head = tail & ~static_cast<int32_t>(words);
  uint32_t w0, w1, w2;
  __builtin_memcpy(&w0, from + head, 4);
  __builtin_memcpy(&w1, from + middle, 4);
  __builtin_memcpy(&w2, from + tail, 4);
  uint8_t scratch[12];
  auto place = reinterpret_cast<uintptr_t>(to);
  auto aside = reinterpret_cast<uintptr_t>(scratch) - static_cast<uintptr_t>(static_cast<intptr_t>(tail));
  auto* wordsTo = reinterpret_cast<uint8_t*>(aside ^ ((place ^ aside) & words));
  to[0] = b0;
  to[second] = b1;
  to[third] = b2;
  __builtin_memcpy(wordsTo + head, &w0, 4);
  __builtin_memcpy(wordsTo + middle, &w1, 4);
  __builtin_memcpy(wordsTo + tail, &w2, 4);
  __asm__("" : : "m"(scratch));  // the scratch stores are not of interest
}

}  // namespace

void ConvertDigits(uint32_t* count, uint8_t* buffer, uint32_t radix, uint32_t value) {
  // The count first, then the digits from the last one back to the first:
  // nothing to reverse.
  uint32_t n;
  if (radix == 10) {
    n = DecimalDigitCount(value);
    uint8_t* at = buffer + n;
    for (; value >= 100; value /= 100, at -= 2) PutPair(at - 2, value % 100);
    if (value >= 10)
      PutPair(at - 2, value);
    else
      at[-1] = static_cast<uint8_t>('0' + value);
  } else {
    n = 1;
    for (uint32_t rest = value / radix; rest != 0; rest /= radix) ++n;
    for (uint8_t* at = buffer + n; at != buffer; value /= radix) {
      uint32_t r = value % radix;
      *--at = static_cast<uint8_t>(r <= 9 ? '0' + r : 'A' + (r - 10));
    }
  }
  *count = n;
}

namespace {

// The field of `value`, right-aligned at the end of `field`: blanks, the
// sign place (a blank when there is no sign), the digits.  Ten digits are
// made and blanks put over the leading zeros.  The number of characters of
// the value goes to `length`.
[[gnu::always_inline]] inline void BuildField(uint8_t (&field)[kBuiltField], int32_t value, uint32_t* length) {
  static constexpr uint8_t kBlanks[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ',
                                          ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  bool negative = value < 0;
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  uint32_t digits = DecimalDigitCount(magnitude);
  uint8_t* end = field + kBuiltField;
  uint8_t* first = end - digits;
  __builtin_memset(field, ' ', kBuiltField - 10);
  PutTenDigits(end, magnitude);
  __builtin_memcpy(first - 1 - sizeof kBlanks, kBlanks, sizeof kBlanks);
  first[-1] = negative ? '-' : ' ';
  *length = digits + (negative ? 1 : 0);
}

// Every case: a width to check, a field wider than kNarrowField, a run that
// does not go in whole.
[[gnu::noinline]] void WriteIntegerSlowly(FileRecord* file, int32_t width, int32_t value) {
  CheckWidth(file, &width);
  uint8_t field[kBuiltField];
  uint8_t* end = field + kBuiltField;
  uint32_t length;
  BuildField(field, value, &length);
  uint32_t used = length;
  if (static_cast<uint32_t>(width) > length) {
    if (static_cast<uint32_t>(width) <= kBuiltField)
      used = static_cast<uint32_t>(width);
    else
      WriteRepeated(file, width - static_cast<int32_t>(length), ' ');
  }
  if (uint8_t* to = RunPlace(file, used))
    MoveBytes(to, end - used, used);
  else
    WriteBytes(file, used, end - used);
}

}  // namespace

void WriteInteger(FileRecord* file, int32_t width, int32_t value) {
  // A narrow field that goes in whole, with no call.
  if (static_cast<uint32_t>(width) <= kNarrowField) {
    uint8_t field[kBuiltField];
    uint32_t length;
    BuildField(field, value, &length);
    uint32_t used = static_cast<uint32_t>(width) > length ? static_cast<uint32_t>(width) : length;
    if (uint8_t* to = RunPlace(file, used)) {
      CopyNarrowField(to, field + kBuiltField, used);
      return;
    }
  }
  WriteIntegerSlowly(file, width, value);
}

}  // namespace rt
