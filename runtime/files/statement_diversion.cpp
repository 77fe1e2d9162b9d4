#include "files/statement_diversion.h"

namespace rt {

Diversion diversion;

void EndDiversionOnExit(const void* lowest, const void* highest) {
  auto* at = reinterpret_cast<const char*>(diversion.file);
  if (at >= static_cast<const char*>(lowest) && at < static_cast<const char*>(highest))
    diversion.file = nullptr;  // the record's frame is gone with the statement
  else
    EndStatementDiversion(diversion.file);
}

bool EndStatementDiversion(FileRecord* file) {
  if (file == nullptr || diversion.file != file) return false;
  file->flags = diversion.flags;
  file->endOfLine = diversion.endOfLine;
  file->remaining = diversion.remaining;
  file->cursor = diversion.cursor;
  diversion.file = nullptr;
  return true;
}

}  // namespace rt
