#include "output/string_target.h"

#include "exceptions/exception_codes.h"
#include "files/file_error.h"
#include "output/write_path.h"
#include "output/write_statements.h"

namespace rt {

namespace {

// The record that InitFileRecord followed by UnlistFile leaves, without
// their round trip through the heap, open for writing: a target owns nothing
// and is not listed, and the exception report builds its lines in one.  Built
// whole, so that it is stored in a few wide stores with no call.
[[gnu::always_inline]] inline FileRecord UnlistedTarget(uint16_t flags) {
  FileRecord target{};
  target.elementSize = 1;
  target.current = ' ';
  target.handle = -1;
  target.mode = kModeWrite;
  target.flags = flags;
  return target;
}

}  // namespace

void BeginWriteStr(FileRecord* file, uint32_t capacity, uint8_t* area) {
  // A string target is set up at every write-to-string statement.
  ForgetStatementDiversion(file);
  FileRecord target = UnlistedTarget(kFlagStringTarget);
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
  ForgetStatementDiversion(file);
  *file = UnlistedTarget(kFlagProcedureTarget);
  file->kind = kFileText;
  file->bufferSize = kTextBufferSize;
  outputProcedure = procedure;
}

}  // namespace rt
