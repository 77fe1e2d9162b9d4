// Operations that turn the top temporaries into a new one.  The result ends
// exactly where the operands' storage ended: whatever lies beyond them on the
// temporary stack is untouched, and the bytes the result no longer needs are
// released from the top.  Every result is a well-formed temporary: its
// characters, then zero bytes to the end of its area.
#pragma once

#include <cstdint>

namespace rt {

// The top temporary's characters followed by those of the one below, in one
// temporary.  Compiled code pushes the right operand first.  A result longer
// than kMaxDescriptorCount raises ExcepLocalLimit (qualifier
// ExcepStringSizeError, the full length as information) whatever the check
// options; when the program continues it is cut to kMaxDescriptorCount.
[[gnu::noinline]] void ConcatTemps();

// Replaces the top temporary (length L) by its characters P to L.  P < 1 or
// P > L + 1 raises ExcepSubstring whatever the check options; when the
// program continues the temporary is unchanged.
[[gnu::noinline]] void TailSubstring(int32_t position);

// Removes the trailing (TrimRight) or leading (TrimLeft) blanks of the top
// temporary.
void TrimRight();
void TrimLeft();

}  // namespace rt
