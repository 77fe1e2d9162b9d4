// The resume code's choice of floating-point save on x86-64, which the tests
// of the resume code set to try each.
#pragma once

#include <cstdint>

namespace rt {
// Which state components the resume code saves with XSAVE (0: FXSAVE only)
// and the size of that area; the size is 0 until PlaceResumeStack first
// needs it.
extern "C" uint64_t rt_resume_xsave_mask;
extern "C" uint64_t rt_resume_xsave_size;
}  // namespace rt
