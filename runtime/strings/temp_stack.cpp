#include "strings/temp_stack.h"

#include "exceptions/raise.h"
#include "platform/os_services.h"
#include "lifecycle/startup/program_entry.h"

namespace rt {

namespace {
constexpr uint32_t kTempStackSize = 1024 * 1024;
}

__thread TempStack tempStack;

// In the sanitizer build the bytes below the top hold no temporary and are
// poisoned; a reservation opens exactly what it takes.  The top is 4-byte
// aligned, a shadow granule 8 bytes, and a granule can only leave its first
// bytes open: when the top lies in the middle of a granule, the whole
// granule stays open, so the four bytes just below the top are not checked.
#if defined(RT_ASAN)
void MoveTempTop(uint8_t* top) {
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

uint8_t* ReserveTempBytes(uint32_t bytes, CodeAddress where) {
  if (tempStack.lower == nullptr) {
    void* base = nullptr;
    if (DosAllocMem(&base, kTempStackSize, PAG_READ | PAG_WRITE | PAG_COMMIT) != NO_ERROR) {
      RaiseAt(ExcepAllocationFailure, QualifierWord(ExcepNoQualifier, 1), 0, where);
      Halt(-1);
    }
    tempStack.lower = static_cast<uint8_t*>(base);
    tempStack.upper = tempStack.lower + kTempStackSize;
    SanitizerPoison(tempStack.lower, kTempStackSize);
  }
  // A position recorded before the region existed is the empty stack.
  if (tempStack.top == nullptr) tempStack.top = tempStack.upper;
  if (static_cast<uint32_t>(tempStack.top - tempStack.lower) < bytes) {
    // The operation cannot leave the temporary that its caller expects: a
    // handler may take the exception (and restores the position); otherwise
    // the program ends.
    RaiseAt(ExcepStackOverflow, QualifierWord(ExcepNoQualifier, 1), 0, where);
    Halt(-1);
  }
  tempStack.top -= bytes;
  SanitizerUnpoison(tempStack.top, bytes);
  return tempStack.top;
}

uint8_t* ReserveTempBytesFor(uint32_t bytes, void* entryFrame) {
  if (tempStack.top != nullptr && static_cast<uint32_t>(tempStack.top - tempStack.lower) >= bytes) {
    tempStack.top -= bytes;
    SanitizerUnpoison(tempStack.top, bytes);
    return tempStack.top;
  }
  return ReserveTempBytes(bytes, CompiledCallSite(entryFrame));
}

}  // namespace rt
