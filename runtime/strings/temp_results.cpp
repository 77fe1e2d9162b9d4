#include "strings/temp_results.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "strings/string_layouts.h"
#include "strings/temp_stack.h"

namespace rt {

namespace {

uint8_t* AreaEnd(uint8_t* at) { return at + 4 + DescriptorArea(LoadDescriptor(at)); }

// Completes the temporary whose descriptor place is `at` and whose `length`
// characters lie at the start of its area: zero bytes after them to the end
// of the new area, the descriptor, and a move up so that it ends at `end`.
// Everything below it is released.  The new temporary never ends beyond
// `end`.
void SettleTemp(uint8_t* at, uint32_t length, uint8_t* end) {
  uint32_t area = StringAreaSize(length);
  __builtin_memset(at + 4 + length, 0, area - length);
  StoreDescriptor(at, MakeStringDescriptor(length));
  uint8_t* result = end - (4 + area);
  if (result != at) __builtin_memmove(result, at, 4 + area);
  RestoreTempPosition(result);
}

}  // namespace

void ConcatTemps() {
  uint8_t* top = tempStack.top;
  uint32_t left = DescriptorCount(LoadDescriptor(top));
  uint8_t* below = AreaEnd(top);
  uint32_t right = DescriptorCount(LoadDescriptor(below));
  uint8_t* end = AreaEnd(below);
  if (left + right > kMaxDescriptorCount) {
    RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(left + right), __builtin_frame_address(0));
    right = kMaxDescriptorCount - left;
  }
  // The lower temporary's characters lie beyond the place they move to, so a
  // forward copy never overwrites one that is still to be read.
  __builtin_memmove(top + 4 + left, below + 4, right);
  SettleTemp(top, left + right, end);
}

void TailSubstring(int32_t position) {
  uint8_t* at = tempStack.top;
  uint32_t length = DescriptorCount(LoadDescriptor(at));
  int64_t count = int64_t{length} - position + 1;
  if (position < 1 || count < 0) {
    RaiseAtCaller(ExcepSubstring, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
    return;
  }
  if (position == 1) return;
  __builtin_memmove(at + 4, at + 4 + (position - 1), static_cast<uint32_t>(count));
  SettleTemp(at, static_cast<uint32_t>(count), AreaEnd(at));
}

void TrimRight() {
  uint8_t* at = tempStack.top;
  uint32_t length = DescriptorCount(LoadDescriptor(at));
  uint32_t kept = length;
  while (kept > 0 && at[4 + kept - 1] == kBlank) --kept;
  if (kept == length) return;
  SettleTemp(at, kept, AreaEnd(at));
}

void TrimLeft() {
  uint8_t* at = tempStack.top;
  uint32_t length = DescriptorCount(LoadDescriptor(at));
  uint32_t skipped = 0;
  while (skipped < length && at[4 + skipped] == kBlank) ++skipped;
  if (skipped == 0) return;
  __builtin_memmove(at + 4, at + 4 + skipped, length - skipped);
  SettleTemp(at, length - skipped, AreaEnd(at));
}

}  // namespace rt
