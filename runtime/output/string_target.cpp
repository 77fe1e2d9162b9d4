#include "output/string_target.h"

#include <cstring>

#include "exceptions/exception_codes.h"
#include "files/file_list.h"
#include "output/file_error.h"
#include "output/write_path.h"
#include "output/write_statements.h"

namespace rt {

// The state that InitFileRecord followed by UnlistFile leaves, without their
// round trip through the heap: a string target owns nothing, and the
// exception report builds its lines in one.
void BeginWriteStr(FileRecord* file, uint32_t capacity, uint8_t* area) {
  EndStatementDiversion(file);
  std::memset(file, 0, sizeof *file);
  file->elementSize = 1;
  file->current = ' ';
  file->handle = -1;
  file->mode = kModeWrite;
  file->flags = FlagStringTarget;
  file->cursor = area;
  file->remaining = static_cast<int32_t>(capacity);
  file->bufferSize = capacity;
}

int16_t EndWriteStr(bool pad, FileRecord* file) {
  if (file->endOfLine) RaiseFileError(file, 0, ExcepNoQualifier, ExcepWritestr);
  if (pad && file->remaining != 0) WriteRepeated(file, file->remaining, ' ');
  return static_cast<int16_t>(file->bufferSize - static_cast<uint32_t>(file->remaining));
}

void SetOutputProcedure(FileRecord* file, OutputProcedure procedure) {
  InitFileRecord(kFileText, file);
  UnlistFile(file);
  file->kind = kFileText;
  file->mode = kModeWrite;
  file->flags = FlagProcedureTarget;
  outputProcedure = procedure;
}

}  // namespace rt
