/*
 * Completes an advance postponed through getPending, then gives the address of current for text
 * files or the cursor itself for others.
 */
#include "input/buffer_variable.h"

#include "input/advance_input.h"
#include "input/input_state.h"

namespace rt {

uint8_t* BufferVariable(FileRecord* file) {
  if (!CheckInputState(file, ExcepNoQualifier)) return nullptr;
  return BufferVariableUnchecked(file);
}

uint8_t* BufferVariableUnchecked(FileRecord* file) {
  if (file->getPending) AdvanceInput(file);
  return file->kind == kFileText ? &file->current : file->cursor;
}

}  // namespace rt
