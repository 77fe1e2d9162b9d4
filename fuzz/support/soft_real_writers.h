// The two real-output writers built with the software extended type, for a
// target whose runtime computes them on the x87.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace fuzz {

void SoftWriteRealFloat(rt::FileRecord* file, int32_t width, double value);
void SoftWriteRealFixed(rt::FileRecord* file, int32_t fractionDigits, int32_t width, double value);

}  // namespace fuzz
