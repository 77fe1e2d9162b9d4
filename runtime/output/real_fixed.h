// Real output in fixed form: the value rounded to a number of fraction
// digits, right-aligned in a field that is a minimum, never cut.  The point
// is written also with 0 fraction digits; digits after the 18th significant
// one are zeros.
#pragma once

#include <cstdint>

#include "files/file_record.h"
#include "platform/extended.h"

namespace rt {

// ExcepFracDigits for fraction digits below 0, or above a width that is not
// 0 (a width of 0 sets no minimum field and no limit on the digits);
// continued, 0 fraction digits.
inline namespace KZRT_EXTENDED_FORM {
[[gnu::noinline]] void WriteRealFixed(FileRecord* file, int32_t fractionDigits, int32_t width, double value);

}  // namespace KZRT_EXTENDED_FORM
}  // namespace rt
