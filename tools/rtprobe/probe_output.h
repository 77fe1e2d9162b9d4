// The probe's own lines (CR LF line ends): through the standard output when
// it is open, else straight to handle 1, where a failed write ends the
// program (EndOnFailedTransfer).
#pragma once

#include <cstdint>

namespace probe {

void PutText(const char* text);
void PutBytes(const char* bytes, int32_t count);
void PutNumber(int64_t value);

// The value in decimal, NUL-terminated, at `text` (kDecimalRoom bytes); the
// number of characters.
inline constexpr int32_t kDecimalRoom = 21;
int32_t FormatDecimal(int64_t value, char* text);
void EndLine();

// Straight to handle 2: the text, and a line of it (the text, then CR LF).
void PutErrorText(const char* text);
void PutErrorLine(const char* text);

// A read or write of a standard handle that the probe makes itself failed
// with the service's code: `rtprobe: WHAT failed, error CODE` on standard
// error, and the program ends with ExcepOSFailure's code, 64, as it does
// when the runtime's own reads and writes fail.
[[noreturn]] void EndOnFailedTransfer(const char* what, uint32_t code);

}  // namespace probe
