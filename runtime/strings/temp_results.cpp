#include "strings/temp_results.h"

#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "strings/short_moves.h"
#include "strings/string_layouts.h"
#include "strings/temp_view.h"

namespace rt {

namespace {

// The 2 to 5 zero bytes after `length` characters to the end of their area,
// in three stores inside it: two at the characters' end, two at the area's
// end, one between.
[[gnu::always_inline]] inline void ZeroAreaEnd(uint8_t* characters, uint32_t length, uint32_t area) {
  __builtin_memset(characters + length, 0, 2);
  __builtin_memset(characters + area - 2, 0, 2);
  characters[length + 2 < area ? length + 2 : area - 1] = 0;
}

// Completes the temporary whose descriptor place is `at` and whose `length`
// characters lie at the start of its area: zero bytes after them to the end
// of the new area, the descriptor, and a move up so that it ends at `end`.
// Everything below it is released.  The new temporary never ends beyond
// `end`.
void SettleTemp(uint8_t* at, uint32_t length, uint8_t* end) {
  uint32_t area = StringAreaSize(length);
  ZeroAreaEnd(at + 4, length, area);
  StoreDescriptor(at, MakeStringDescriptor(length));
  uint8_t* result = end - (4 + area);
  if (result != at) MoveBytes(result, at, 4 + area);
  SetTempTop(result);
}

// The concatenation of `top` and the temporary below it, `left` and `right`
// of their characters, into one temporary that ends where the lower one
// ended and starts at or above the upper one.  Each operand's characters go
// straight to their place: the lower operand's first (their place lies
// beyond the upper operand's characters), then the upper operand's, moved
// up.  `Move` moves the characters.
template <void (*Move)(void*, const void*, uint32_t)>
[[gnu::always_inline]] inline void Concatenate(const TempView& top, const TempView& below, uint32_t left,
                                               uint32_t right) {
  uint32_t length = left + right;
  uint32_t area = StringAreaSize(length);
  uint8_t* result = below.End() - (4 + area);
  uint8_t* characters = result + 4;
  Move(characters + left, below.Characters(), right);
  Move(characters, top.Characters(), left);
  ZeroAreaEnd(characters, length, area);
  StoreDescriptor(result, MakeStringDescriptor(length));
  SetTempTop(result);
}

// Operands of more than kShortMove characters, and a result too long for a
// temporary.
[[gnu::noinline]] void ConcatLongTemps(void* entryFrame) {
  TempView top = TopTemp();
  TempView below = TempBelow(top);
  uint32_t left = top.length;
  uint32_t right = below.length;
  if (left + right > kMaxDescriptorCount) {
    RaiseAtCaller(ExcepLocalLimit, QualifierWord(ExcepStringSizeError, 0), static_cast<int32_t>(left + right),
                  entryFrame);
    right = kMaxDescriptorCount - left;
  }
  Concatenate<MoveBytes>(top, below, left, right);
}

}  // namespace

void ConcatTemps() {
  TempView top = TopTemp();
  TempView below = TempBelow(top);
  // Short operands, the common case, with no call and nothing to raise.
  if ((top.length | below.length) > kShortMove) [[unlikely]]
    return ConcatLongTemps(__builtin_frame_address(0));
  Concatenate<MoveShortBytes>(top, below, top.length, below.length);
}

void TailSubstring(int32_t position) {
  TempView temp = TopTemp();
  int64_t count = int64_t{temp.length} - position + 1;
  if (position < 1 || count < 0) {
    RaiseAtCaller(ExcepSubstring, QualifierWord(ExcepNoQualifier, 0), 0, __builtin_frame_address(0));
    return;
  }
  if (position == 1) return;
  __builtin_memmove(temp.Characters(), temp.Characters() + (position - 1), static_cast<uint32_t>(count));
  SettleTemp(temp.at, static_cast<uint32_t>(count), temp.End());
}

void TrimRight() {
  TempView temp = TopTemp();
  const uint8_t* characters = temp.Characters();
  uint32_t kept = temp.length;
  while (kept > 0 && characters[kept - 1] == kBlank) --kept;
  if (kept == temp.length) return;
  SettleTemp(temp.at, kept, temp.End());
}

void TrimLeft() {
  TempView temp = TopTemp();
  uint8_t* characters = temp.Characters();
  uint32_t skipped = 0;
  while (skipped < temp.length && characters[skipped] == kBlank) ++skipped;
  if (skipped == 0) return;
  __builtin_memmove(characters, characters + skipped, temp.length - skipped);
  SettleTemp(temp.at, temp.length - skipped, temp.End());
}

}  // namespace rt
