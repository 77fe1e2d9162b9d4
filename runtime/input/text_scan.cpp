/*
 * Steps through a text file with AdvanceInput until the current element is, or is no longer, a
 * separator.
 */
#include "input/text_scan.h"

#include "exceptions/raise.h"
#include "strings/heap_string.h"

namespace rt {

// AtSeparator is also true at the end of the file, so the loop needs its own atEof test to stop
// there.
void SkipSeparators(FileRecord* file) {
  Settle(file);
  while (!file->atEof && AtSeparator(file)) AdvanceInput(file);
}

void SkipItem(FileRecord* file) {
  Settle(file);
  while (!AtSeparator(file)) AdvanceInput(file);
}

void RaiseItemError(FileRecord* file, ExceptionQualifier qualifier, ExceptionCode code) {
  RaiseWithText(code, QualifierWord(qualifier, 0), 0, CompiledCallSite(__builtin_frame_address(0)), currentFrame,
                file->name != nullptr ? HeapStringLength(file->name) : 0, file->name);
}

}  // namespace rt
