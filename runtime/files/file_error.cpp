/*
 * Keeps the code in the file's record before raising it, so that the failure stays known there
 * even when the raise does not return.
 */
#include "files/file_error.h"

#include "exceptions/raise.h"
#include "strings/heap_string.h"

namespace rt {

void RaiseFileError(FileRecord* file, int32_t information, ExceptionQualifier qualifier,
                    ExceptionCode code) {
  if (file == nullptr) return;
  file->lastError = code;
  RaiseWithText(code, QualifierWord(qualifier, 0), information, CompiledCallSite(__builtin_frame_address(0)),
                currentFrame, file->name != nullptr ? HeapStringLength(file->name) : 0, file->name);
}

}  // namespace rt
