// The probe's own lines (CR LF line ends): through the standard output when
// it is open, else straight to handle 1.
#pragma once

#include <cstdint>

namespace probe {

void PutText(const char* text);
void PutBytes(const char* bytes, int32_t count);
void PutNumber(int64_t value);
void EndLine();

}  // namespace probe
