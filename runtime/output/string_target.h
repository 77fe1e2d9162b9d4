// Writing into a string: a FileRecord made to target a character area, into
// which the formatting operations put their characters.
#pragma once

#include <cstdint>

#include "files/file_record.h"

namespace rt {

// Makes the record a string target over `capacity` characters at `area`.
void BeginWriteStr(FileRecord* file, uint32_t capacity, uint8_t* area);

// Reports dropped characters (ExcepWritestr), pads the area with blanks when
// `pad` is set, and returns the number of characters the area holds.
[[gnu::noinline]] int16_t EndWriteStr(bool pad, FileRecord* file);

// Makes the record hand every character to `procedure` (outputProcedure).
void SetOutputProcedure(FileRecord* file, void (*procedure)(uint8_t character, FileRecord* file));

}  // namespace rt
