#include "frames/temp_position.h"


namespace rt {

__thread TempStack tempStack;

// In the sanitizer build the bytes below the top hold no temporary and are
// poisoned; a reservation opens exactly what it takes.  The top is 4-byte
// aligned, a shadow granule 8 bytes, and a granule can only leave its first
// bytes open: when the top lies in the middle of a granule, the whole
// granule stays open, so the four bytes just below the top are not checked.
#if defined(RT_ASAN)
void SetTempTopWithShadow(uint8_t* top) {
  uint8_t* lower = tempStack.lower;
  uint8_t* upper = tempStack.upper;
  uint8_t* from = tempStack.top != nullptr ? tempStack.top : upper;
  uint8_t* to = top != nullptr ? top : upper;
  tempStack.top = top;
  if (lower == nullptr || from < lower || from > upper || to < lower || to > upper) return;
  if (to > from) {
    // Everything below `from` is free already: the granule that holds it is
    // poisoned whole (the region starts at a page boundary).
    uint8_t* granule = lower + ((from - lower) & ~std::ptrdiff_t{7});
    SanitizerPoison(granule, static_cast<size_t>(to - granule));
  } else if (to < from) {
    // A position below the top: the bytes in between hold temporaries again.
    SanitizerUnpoison(to, static_cast<size_t>(from - to));
  }
}
#endif

}  // namespace rt
