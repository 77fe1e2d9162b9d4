// The probe's own line output to handle 1 (CR LF line ends).
#pragma once

#include <cstdint>

namespace probe {

void PutText(const char* text);
void PutBytes(const char* bytes, int32_t count);
void PutNumber(int64_t value);
void EndLine();

}  // namespace probe
