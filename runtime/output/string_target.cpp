#include "output/string_target.h"

#include <cstring>

#include "exceptions/exception_codes.h"
#include "output/file_error.h"
#include "output/write_path.h"
#include "output/write_statements.h"

namespace rt {

namespace {

// The state that InitFileRecord followed by UnlistFile leaves, without their
// round trip through the heap, open for writing: a target owns nothing and
// is not listed, and the exception report builds its lines in one.
void BeginUnlistedTarget(FileRecord* file, uint16_t flags) {
  EndStatementDiversion(file);
  std::memset(file, 0, sizeof *file);
  file->elementSize = 1;
  file->current = ' ';
  file->handle = -1;
  file->mode = kModeWrite;
  file->flags = flags;
}

}  // namespace

void BeginWriteStr(FileRecord* file, uint32_t capacity, uint8_t* area) {
  // The whole record in a few wide stores, with no call: a string target is
  // set up at every write-to-string statement.
  ForgetStatementDiversion(file);
  FileRecord target{};
  target.elementSize = 1;
  target.current = ' ';
  target.handle = -1;
  target.mode = kModeWrite;
  target.flags = kFlagStringTarget;
  target.cursor = area;
  target.remaining = static_cast<int32_t>(capacity);
  target.bufferSize = capacity;
  *file = target;
}

namespace {

int16_t WrittenCount(const FileRecord* file) {
  return static_cast<int16_t>(file->bufferSize - static_cast<uint32_t>(file->remaining));
}

[[gnu::noinline]] int16_t EndWriteStrSlowly(bool pad, FileRecord* file) {
  if (file->endOfLine) RaiseFileError(file, 0, ExcepNoQualifier, ExcepWritestr);
  if (pad && file->remaining != 0) WriteRepeated(file, file->remaining, ' ');
  return WrittenCount(file);
}

}  // namespace

int16_t EndWriteStr(bool pad, FileRecord* file) {
  // Nothing dropped and nothing to pad: the count, with no frame to build.
  if (file->endOfLine || (pad && file->remaining != 0)) return EndWriteStrSlowly(pad, file);
  return WrittenCount(file);
}

void SetOutputProcedure(FileRecord* file, OutputProcedure procedure) {
  BeginUnlistedTarget(file, kFlagProcedureTarget);
  file->kind = kFileText;
  file->bufferSize = kTextBufferSize;
  outputProcedure = procedure;
}

}  // namespace rt
