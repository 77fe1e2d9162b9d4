#include "strings/temp_stack.h"

#include "exceptions/raise.h"
#include "platform/os_services.h"
#include "platform/sanitizer_hooks.h"
#include "exceptions/termination.h"

namespace rt {

namespace {
constexpr uint32_t kTempStackSize = 1024 * 1024;
}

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
  if (uint8_t* top = TryReserveTempBytes(bytes)) return top;
  return ReserveTempBytes(bytes, CompiledCallSite(entryFrame));
}

}  // namespace rt
