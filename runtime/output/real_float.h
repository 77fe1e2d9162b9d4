// Real output in floating form: sign or space, one digit, a point, width - 8
// fraction digits (at most 17 for a nonzero value, 49 for zero), E and an
// exponent of at least three digits with its sign.  The width is at least 9;
// no leading spaces are written.
#pragma once

#include <cstdint>

#include "files/file_record.h"
#include "platform/extended.h"

namespace rt {

inline constexpr int32_t kMinFloatWidth = 9;

inline namespace KZRT_EXTENDED_FORM {
[[gnu::noinline]] void WriteRealFloat(FileRecord* file, int32_t width, double value);

}  // namespace KZRT_EXTENDED_FORM
}  // namespace rt
