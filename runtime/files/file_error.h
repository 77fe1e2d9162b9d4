// The one way a file operation reports a failure.
#pragma once

#include <cstdint>

#include "exceptions/exception_codes.h"
#include "files/file_record.h"

namespace rt {

// Stores the code as the record's lastError and raises it at the place in
// compiled code that called the file operation, with the file's name as
// information text.  Nothing for a null record.  Returns when continued.
[[gnu::noinline]] void RaiseFileError(FileRecord* file, int32_t information, ExceptionQualifier qualifier,
                                      ExceptionCode code);

}  // namespace rt
