#include "files/statement_diversion.h"

namespace rt {

Diversion diversion;

void EndDiversionOnExit(const void*, const void*) {
  // The hooks run before the transfer, while the discarded frames still hold
  // their records: a record there gets its fields back too, so that its
  // release after this closes (and deletes) it as it was opened.
  EndStatementDiversion(diversion.file);
}

void RestoreDivertedRecord() {
  FileRecord* file = diversion.file;
  file->flags = diversion.flags;
  file->endOfLine = diversion.endOfLine;
  file->remaining = diversion.remaining;
  file->cursor = diversion.cursor;
  diversion.file = nullptr;
}

}  // namespace rt
