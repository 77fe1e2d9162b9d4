// Table-driven case selection.  Targets are opaque values of the compiled
// code; kCaseErrorTarget, as a table's default, stands for a case statement
// without a default branch: selecting it raises ExcepCASE with the selector.
#pragma once

#include <cstdint>

namespace rt {

using CaseTarget = uintptr_t;

inline constexpr CaseTarget kCaseErrorTarget = ~CaseTarget{0};

struct CaseRange {
  int32_t low;
  int32_t high;
  CaseTarget target;
};

// The target of the first entry with low <= selector <= high, else the
// default.
[[gnu::noinline]] CaseTarget CaseRanges(int32_t selector, const CaseRange* entries, uint32_t count,
                                        CaseTarget defaultTarget);

// targets[selector - low] when that index lies in 0 .. count - 1, else
// targets[count] (the default).
[[gnu::noinline]] CaseTarget CaseJump(int32_t selector, int32_t low, uint32_t count, const CaseTarget* targets);

}  // namespace rt
