/*
 * Each item call turns its value into blanks and characters and hands them to the write path,
 * which picks the record's target. BeginWriteText must come first and EndWrite, Writeln or Page
 * last, because a failed check leaves the record diverted until one of these ends it. That state
 * sits in the one shared `diversion`, so a single record is diverted at a time.
 */
#include "output/write_statements.h"

#include "exceptions/exception_codes.h"
#include "exceptions/unwind_hook.h"
#include "files/file_error.h"
#include "output/write_path.h"

namespace rt {

namespace {

inline constexpr uint8_t kCR = 13;
inline constexpr uint8_t kLF = 10;
inline constexpr uint8_t kFF = 12;

// The record check of a statement, a line end or a page.
bool IsOpenTextOutput(FileRecord* file, ExceptionQualifier operation) {
  if (file->kind != kFileText) {
    RaiseFileError(file, 0, operation, ExcepUndefinedFile);
    return false;
  }
  if (file->mode != kModeWrite) {
    RaiseFileError(file, 0, operation, ExcepIncorrectMode);
    return false;
  }
  return true;
}

void FlushCharacterDevice(FileRecord* file) {
  if (file->flags & kFlagCharDevice) Flush(file);
}

void DivertStatement(FileRecord* file) {
  // Saving again would overwrite the saved state with the diverted flags and a `remaining` of 0.
  if (diversion.file == file) return;
  if (diversion.file != nullptr) EndStatementDiversion(diversion.file);
  diversion = Diversion{file, file->flags, file->endOfLine, file->remaining, file->cursor};
  SetUnwindHook(UnwindHookUser::StatementDiversion, EndDiversionOnExit);
  // A string target with no room drops what is put; the plain assignment also clears the device,
  // echo and procedure flags.
  file->flags = kFlagStringTarget;
  file->remaining = 0;
}

}  // namespace

void BeginWriteText(FileRecord* file) {
  bool open = IsOpenTextOutput(file, ExcepWriteText);
  file->endOfLine = 0;
  if (!open) DivertStatement(file);
}

void EndWrite(FileRecord* file) {
  if (EndStatementDiversion(file)) return;  // the statement wrote nothing
  FlushCharacterDevice(file);
}

void Writeln(FileRecord* file) {
  // Comes first, since CR and LF would be dropped while the record is still diverted.
  EndStatementDiversion(file);
  if (!IsOpenTextOutput(file, ExcepWriteln)) return;
  PutChar(file, kCR);
  PutChar(file, kLF);
  FlushCharacterDevice(file);
  file->endOfLine = 1;
}

void Page(FileRecord* file) {
  EndStatementDiversion(file);
  if (!IsOpenTextOutput(file, ExcepPage)) return;
  if (!file->endOfLine) PutChar(file, kCR);
  PutChar(file, kFF);
  FlushCharacterDevice(file);
  file->endOfLine = 1;
}

void CheckWidth(FileRecord* file, int32_t* width) {
  if (*width >= 0 && *width <= kMaxFieldWidth) return;
  RaiseFileError(file, *width, ExcepNoQualifier, ExcepTotalWidth);
  *width = *width < 0 ? 0 : kWidthAfterTooLarge;
}

void WriteChar(FileRecord* file, int32_t width, uint8_t character) {
  CheckWidth(file, &width);
  if (width == 0) return;
  // Width 5 gives four blanks; width 1 gives a count of 0 and none.
  WriteRepeated(file, width - 1, ' ');
  PutChar(file, character);
}

void WriteString(FileRecord* file, int32_t length, int32_t width, const void* characters) {
  if (length < 0) {
    RaiseFileError(file, length, ExcepStringSizeError, ExcepTotalWidth);
    return;
  }
  CheckWidth(file, &width);
  if (width == 0) return;
  // Length 3 in width 5 gives two blanks; length 8 gives -3, so no blanks, and the first 5
  // characters follow.
  WriteRepeated(file, width - length, ' ');
  if (length > 0) WriteBytes(file, static_cast<uint32_t>(length < width ? length : width), characters);
}

}  // namespace rt
