#include "files/file_error.h"

#include "exceptions/raise.h"
#include "strings/heap_string.h"

namespace rt {

void RaiseFileError(FileRecord* file, int32_t information, ExceptionQualifier qualifier,
                    ExceptionCode code) {
  if (file == nullptr) return;
  file->lastError = code;
  ExceptionRecord* record =
      NewExceptionRecord(code, CompiledCallSite(__builtin_frame_address(0)), currentFrame,
                         QualifierWord(qualifier, 0), information);
  if (file->name != nullptr) SetExceptionText(HeapStringLength(file->name), file->name, record);
  SignalException(record);
}

}  // namespace rt
