#include "output/real_fixed.h"

#include <cstring>

#include "exceptions/exception_codes.h"
#include "files/file_error.h"
#include "output/real_kit.h"
#include "output/write_path.h"
#include "output/write_statements.h"

namespace rt {
inline namespace KZRT_EXTENDED_FORM {

namespace {

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }

}  // namespace

void WriteRealFixed(FileRecord* file, int32_t fractionDigits, int32_t width, double value) {
  bool negative = false;
  CheckWidth(file, &width);
  if (fractionDigits < 0 || (width > 0 && fractionDigits > width)) {
    RaiseFileError(file, fractionDigits, ExcepNoQualifier, ExcepFracDigits);
    fractionDigits = 0;
  }
  if (IsNotFinite(&value)) {
    WriteRepeated(file, width > 1 ? width : 1, '?');
    return;
  }
  if (value < 0.0) {
    value = -value;
    negative = true;
  }
  uint8_t area[kDigitAreaSize];
  std::memset(area, '0', sizeof area);
  int32_t k = 0;  // the value's decimal exponent: 10^(k-1) <= value < 10^k
  if (value >= kSmallestPositiveDouble) {
    value = static_cast<double>(Extended(value) + HalfUnitInLastDigit(fractionDigits));
    k = DecimalExponent(value);
    ScaleByPowerOfTen(1 - k, &value);
    // Never below 1: the powers of ten of the tables, kept in extended
    // precision, do not take a value of at least 10^(k-1) below it.
    if (value >= 10.0) {
      value = static_cast<double>(Extended(value) / Extended(10.0));
      ++k;
    }
    DecimalDigits(area, value);
  }
  int32_t integerDigits = k <= 0 ? 1 : k;
  // 64 bits: with a width of 0 the fraction digits have no limit.
  int64_t length = (negative ? 1 : 0) + integerDigits + int64_t{fractionDigits} + 1;
  if (width > length) WriteRepeated(file, width - static_cast<int32_t>(length), ' ');
  if (negative) PutChar(file, '-');
  int32_t zeros;     // fraction digits that are zeros before any digit of the area
  int32_t position;  // the area position of the next digit, 1-based
  if (k <= 0) {
    PutChar(file, '0');
    zeros = Smaller(-k, fractionDigits);
    position = 1;
  } else {
    int32_t shown = Smaller(k, kConvertedDigits);
    WriteBytes(file, static_cast<uint32_t>(shown), area);
    if (shown < k) {
      WriteRepeated(file, k - shown, '0');
      zeros = fractionDigits;
    } else {
      zeros = 0;
    }
    position = shown + 1;
  }
  PutChar(file, '.');
  WriteRepeated(file, zeros, '0');
  // The rest from the area; positions past its end are zeros, like every
  // digit after the 18th.
  int32_t rest = fractionDigits - zeros;
  int32_t fromArea = Smaller(rest, kDigitAreaSize + 1 - position);
  WriteBytes(file, static_cast<uint32_t>(fromArea), area + position - 1);
  WriteRepeated(file, rest - fromArea, '0');
}

}  // namespace KZRT_EXTENDED_FORM
}  // namespace rt
