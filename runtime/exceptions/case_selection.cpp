#include "exceptions/case_selection.h"

#include "exceptions/raise.h"

namespace rt {

namespace {

CaseTarget Chosen(CaseTarget target, int32_t selector, CodeAddress where) {
  if (target == kCaseErrorTarget) RaiseCaseError(selector, where);
  return target;
}

}  // namespace

CaseTarget CaseRanges(int32_t selector, const CaseRange* entries, uint32_t count, CaseTarget defaultTarget) {
  for (uint32_t i = 0; i < count; ++i)
    if (entries[i].low <= selector && selector <= entries[i].high)
      return Chosen(entries[i].target, selector, CompiledCallSite(__builtin_frame_address(0)));
  return Chosen(defaultTarget, selector, CompiledCallSite(__builtin_frame_address(0)));
}

CaseTarget CaseJump(int32_t selector, int32_t low, uint32_t count, const CaseTarget* targets) {
  int64_t index = int64_t{selector} - low;
  CaseTarget target = index >= 0 && index < count ? targets[index] : targets[count];
  return Chosen(target, selector, CompiledCallSite(__builtin_frame_address(0)));
}

}  // namespace rt
