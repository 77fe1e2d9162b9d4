#include "output/real_float.h"

#include <cstring>

#include "output/integer_output.h"
#include "output/real_kit.h"
#include "output/write_path.h"
#include "output/write_statements.h"

namespace rt {
inline namespace KZRT_EXTENDED_FORM {

namespace {

// Everything of the field except the fraction digits: sign, digit, point,
// E, exponent sign and three exponent digits.
constexpr int32_t kFloatFraming = 8;

// Places E, the exponent's sign and its digits, at least three, at `at`;
// returns the end.
uint8_t* PlaceExponent(uint8_t* at, int32_t exponent) {
  uint8_t sign = '+';
  if (exponent < 0) {
    exponent = -exponent;
    sign = '-';
  }
  uint8_t digits[10];
  uint32_t count;
  ConvertDigits(&count, digits, 10, static_cast<uint32_t>(exponent));
  *at++ = 'E';
  *at++ = sign;
  for (uint32_t padding = count; padding < 3; ++padding) *at++ = '0';
  std::memcpy(at, digits, count);
  return at + count;
}

// The longest field: sign, digit, point, the area's other digits, E, the
// exponent's sign and up to ten exponent digits.
constexpr uint32_t kLongestFloatField = 3 + (kDigitAreaSize - 1) + 2 + 10;

}  // namespace

void WriteRealFloat(FileRecord* file, int32_t width, double value) {
  uint8_t sign = ' ';
  CheckWidth(file, &width);
  if (width < kMinFloatWidth) width = kMinFloatWidth;
  if (IsNotFinite(&value)) {
    WriteRepeated(file, width, '?');
    return;
  }
  int32_t fractionDigits = width - kFloatFraming;
  if (value < 0.0) {  // not a negative zero: it is written with a space
    value = -value;
    sign = '-';
  }
  uint8_t area[kDigitAreaSize];
  int32_t significant;  // digits in the area
  int32_t exponent;
  if (value < kSmallestPositiveDouble) {
    significant = fractionDigits + 1 < kDigitAreaSize ? fractionDigits + 1 : kDigitAreaSize;
    std::memset(area, '0', static_cast<size_t>(significant));
    exponent = 0;
  } else {
    exponent = DecimalExponent(value) - 1;
    double divisor;
    if (value < kScaleBeforeDivision) {
      value = static_cast<double>(Extended(value) * Extended(100.0));
      divisor = static_cast<double>(PowerOfTen(exponent + 2));
    } else {
      divisor = static_cast<double>(PowerOfTen(exponent));
    }
    double rounding = static_cast<double>(HalfUnitInLastDigit(fractionDigits));
    value = static_cast<double>(Extended(value) / Extended(divisor) + Extended(rounding));
    if (value >= 10.0) {  // the rounding carried into a new digit
      value = static_cast<double>(Extended(value) / Extended(10.0));
      ++exponent;
    } else if (value < 1.0) {
      // The divisor, a rounded power of ten, came out above a value that is
      // at least the exact power: the quotient is 1.
      value = 1.0;
    }
    significant = kConvertedDigits;
    DecimalDigits(area, value);
  }
  // Built whole and put as one run: the same characters in the same order
  // as one PutChar each, so the same flushes and, in a full string target,
  // the same characters dropped.
  uint8_t field[kLongestFloatField];
  uint8_t* end = field;
  *end++ = sign;
  *end++ = area[0];
  *end++ = '.';
  uint32_t shown = static_cast<uint32_t>(significant - 1 < fractionDigits ? significant - 1 : fractionDigits);
  std::memcpy(end, area + 1, shown);
  end = PlaceExponent(end + shown, exponent);
  auto length = static_cast<uint32_t>(end - field);
  if (uint8_t* at = RunPlace(file, length))
    std::memcpy(at, field, length);
  else
    WriteBytes(file, length, field);
}

}  // namespace KZRT_EXTENDED_FORM
}  // namespace rt
