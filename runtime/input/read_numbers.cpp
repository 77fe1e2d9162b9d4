/*
 * Both readers parse straight from the file, one element of lookahead at a time: skip separators,
 * take a sign, gather digits, then require a separator. ReadInteger accumulates a clamped
 * magnitude, while ReadReal collects digits and exponent in a DecimalReal and converts them at the
 * end. Every malformed number leaves through Malformed, which moves past the item and raises.
 */
#include "input/read_numbers.h"

#include "files/file_error.h"
#include "input/decimal_real.h"
#include "input/input_state.h"
#include "input/text_scan.h"

namespace rt {

namespace {

bool AtDigit(const FileRecord* file) {
  return !file->atEof && !file->endOfLine && file->current >= '0' && file->current <= '9';
}

// Settled on the first character of the number: takes its sign.
bool TakeSign(FileRecord* file) {
  if (file->endOfLine || (file->current != '+' && file->current != '-')) return false;
  bool negative = file->current == '-';
  AdvanceInput(file);
  return negative;
}

// Skips to the number; false (raised) at the end of the file.
bool StartNumber(FileRecord* file) {
  SkipSeparators(file);
  if (!file->atEof) return true;
  RaiseFileError(file, 0, ExcepReadText, ExcepAtEndOfFile);
  return false;
}

template <class Number>
Number Malformed(FileRecord* file, ExceptionQualifier qualifier, ExceptionCode code) {
  // The item is skipped before the raise, so a handler that does not return here still finds the
  // file at the next separator.
  SkipItem(file);
  RaiseItemError(file, qualifier, code);
  return 0;
}

}  // namespace

int32_t ReadInteger(FileRecord* file) {
  if (!CheckOpenFor(file, kModeRead, ExcepReadText)) return 0;
  if (!StartNumber(file)) return 0;
  bool negative = TakeSign(file);
  if (!AtDigit(file)) return Malformed<int32_t>(file, ExcepNonDigit, ExcepInputInteger);
  // The magnitude, held once it passes the largest one there is.
  constexpr uint64_t kBeyond = uint64_t{1} << 32;
  uint64_t magnitude = 0;
  do {
    magnitude = magnitude * 10 + (file->current - '0');
    // Clamping at 2^32 keeps the next product at 42949672969 or less, so no run of digits
    // overflows 64 bits, and a clamped value still exceeds both limits below.
    if (magnitude > kBeyond) magnitude = kBeyond;
    AdvanceInput(file);
  } while (AtDigit(file));
  // This comes before the range test, so 99999999999x is reported with ExcepNonDigit, not
  // ExcepExceedsLimit.
  if (!AtSeparator(file)) return Malformed<int32_t>(file, ExcepNonDigit, ExcepInputInteger);
  // The negative side reaches one further: -2147483648 is accepted, 2147483648 is not.
  uint64_t limit = negative ? uint64_t{1} << 31 : (uint64_t{1} << 31) - 1;
  if (magnitude > limit) return Malformed<int32_t>(file, ExcepExceedsLimit, ExcepInputInteger);
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude)) : static_cast<int32_t>(magnitude);
}

double ReadReal(FileRecord* file) {
  if (!CheckOpenFor(file, kModeRead, ExcepReadText)) return 0;
  if (!StartNumber(file)) return 0;
  DecimalReal real;
  StartDecimalReal(&real);
  real.negative = TakeSign(file);
  bool digits = false;
  for (; AtDigit(file); AdvanceInput(file)) {
    AddIntegerDigit(&real, static_cast<uint8_t>(file->current - '0'));
    digits = true;
  }
  if (!file->atEof && !file->endOfLine && file->current == '.') {
    AdvanceInput(file);
    for (; AtDigit(file); AdvanceInput(file)) {
      AddFractionDigit(&real, static_cast<uint8_t>(file->current - '0'));
      digits = true;
    }
  }
  // One flag serves both sides of the point, so "5." and ".5" pass while "." alone fails.
  if (!digits) return Malformed<double>(file, ExcepNonDigit, ExcepInputNumber);
  if (!file->atEof && !file->endOfLine && (file->current == 'e' || file->current == 'E')) {
    AdvanceInput(file);
    bool negative = TakeSign(file);
    if (!AtDigit(file)) return Malformed<double>(file, ExcepNonDigit, ExcepInputNumber);
    // Held far beyond every exponent that matters.
    int32_t exponent = 0;
    // The last step that can run starts from 99999999 and gives at most 999999999, which fits 32
    // bits; later digits are consumed but ignored.
    for (; AtDigit(file); AdvanceInput(file))
      if (exponent < 100000000) exponent = exponent * 10 + (file->current - '0');
    AddDecimalExponent(&real, negative ? -exponent : exponent);
  }
  if (!AtSeparator(file)) return Malformed<double>(file, ExcepNonDigit, ExcepInputNumber);
  uint64_t bits;
  if (!DecimalRealToDouble(&real, &bits)) return Malformed<double>(file, ExcepExceedsLimit, ExcepInputNumber);
  double value;
  __builtin_memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace rt
