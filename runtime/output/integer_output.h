// Integer output: a signed 32-bit integer in decimal, right-aligned in a
// field that is a minimum, never cut.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// The digits of `value` in `radix` (2 or more), most significant first, with
// upper-case letters above 9; their number through `count`.  No terminator.
void ConvertDigits(uint32_t* count, uint8_t* buffer, uint32_t radix, uint32_t value);

[[gnu::noinline]] void WriteInteger(FileRecord* file, int32_t width, int32_t value);

}  // namespace rt
