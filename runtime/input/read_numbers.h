// Reading numbers from a text file open for reading: blanks, tabs and line
// ends before the number are passed over; the number ends at the next
// blank, tab, line end or the end of the file, which stays current.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// An optional sign and decimal digits.  At the end of the file:
// ExcepAtEndOfFile (ExcepReadText).  No digit, or a character other than a
// separator after the digits: ExcepInputInteger (ExcepNonDigit).  Outside
// the signed 32-bit range: ExcepInputInteger (ExcepExceedsLimit).  After a
// malformed number its characters up to the next separator are passed
// over; continued, the result is 0.
int32_t ReadInteger(FileRecord* file);

// An optional sign, digits with an optional decimal point (a digit on at
// least one side of it) and an optional exponent (e or E, an optional sign,
// digits): the nearest double.  Errors as ReadInteger's with
// ExcepInputNumber; a value beyond the largest double is ExcepExceedsLimit,
// one below the least denormal is a signed zero.  Continued: 0.
double ReadReal(FileRecord* file);

}  // namespace rt
