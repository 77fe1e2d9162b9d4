/*
 * Two layered checks raise the error themselves and return false when that raise is continued, so
 * a caller only has to stop.
 */
#include "input/input_state.h"

#include "files/file_error.h"

namespace rt {

bool CheckInputState(FileRecord* file, ExceptionQualifier qualifier) {
  if (file->kind >= kFileText && file->kind <= kLastFileKind && file->mode <= kModeReadWrite &&
      file->lastError == 0)
    return true;
  RaiseFileError(file, 0, qualifier, ExcepUndefinedFile);
  return false;
}

bool CheckOpenFor(FileRecord* file, uint8_t mode, ExceptionQualifier qualifier) {
  // The mode is compared only on a sound record, so one call raises at most one of the two errors.
  if (!CheckInputState(file, qualifier)) return false;
  if (file->mode == mode || file->mode == kModeReadWrite) return true;
  RaiseFileError(file, 0, qualifier, ExcepIncorrectMode);
  return false;
}

}  // namespace rt
