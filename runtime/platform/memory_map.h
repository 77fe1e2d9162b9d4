// The layer's record of reserved regions: their access, which pages are
// committed and which committed pages are guard pages.
#pragma once

#include <cstdint>

namespace rt {

// What touching an address found.
enum class PageState : uint8_t { Unknown, Reserved, Committed, Guard };

PageState QueryPage(const void* address);

// Turns the guard page at `page` into an ordinary committed page; returns
// false when it is not a guard page.
bool ReleaseGuardPage(void* page);

// Turns the committed page at `page` back into a guard page, without the
// services' failure seam (the layer's own bookkeeping of stack lines); false
// when it is not a committed page.
bool RestoreGuardPage(void* page);

// Makes the page below `page` the new guard page when it is still only
// reserved (the growth of a stack through its guard page).
void MoveGuardBelow(void* page);

// The one walker of a stack's guard pages: grows the stack through them until
// [low, high) is committed, as touching its pages from the top down would,
// without faults.  Never takes `line` or a page below it.  False when the
// growth stops short: at the line, at a page that is neither committed nor a
// guard page, or at a guard page that cannot be released.
bool CommitThroughGuard(const void* low, const void* high, const void* line);

}  // namespace rt
