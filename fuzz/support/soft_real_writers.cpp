// Built with KZRT_SOFT_EXTENDED: the writers named here are those of the
// software form.
#include "support/soft_real_writers.h"

#include "output/real_fixed.h"
#include "output/real_float.h"

static_assert(KZRT_SOFT_EXTENDED, "the software form's writers");

namespace fuzz {

void SoftWriteRealFloat(rt::FileRecord* file, int32_t width, double value) {
  rt::WriteRealFloat(file, width, value);
}

void SoftWriteRealFixed(rt::FileRecord* file, int32_t fractionDigits, int32_t width, double value) {
  rt::WriteRealFixed(file, fractionDigits, width, value);
}

}  // namespace fuzz
