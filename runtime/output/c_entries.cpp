// The C entry points of write statements and formatting (kzrt/kzrt.h).
#include <cstddef>

#include "exceptions/arithmetic_checks.h"
#include "files/c_file.h"
#include "kzrt/kzrt.h"
#include "output/integer_output.h"
#include "output/real_fixed.h"
#include "output/real_float.h"
#include "output/real_module.h"
#include "output/write_statements.h"

extern "C" {

kz_file* const kz_standard_output = reinterpret_cast<kz_file*>(&rt::standardOutput);

void kz_begin_write_text(kz_file* file) { rt::BeginWriteText(rt::FileOf(file)); }
void kz_end_write(kz_file* file) { rt::EndWrite(rt::FileOf(file)); }
void kz_writeln(kz_file* file) { rt::Writeln(rt::FileOf(file)); }
void kz_page(kz_file* file) { rt::Page(rt::FileOf(file)); }
void kz_write_char(kz_file* file, int32_t width, uint8_t character) {
  rt::WriteChar(rt::FileOf(file), width, character);
}
void kz_write_string(kz_file* file, int32_t length, int32_t width, const void* characters) {
  rt::WriteString(rt::FileOf(file), length, width, characters);
}
void kz_write_integer(kz_file* file, int32_t width, int32_t value) {
  rt::WriteInteger(rt::FileOf(file), width, value);
}
// A real operation: an exception left pending by the compiled code's
// arithmetic is raised first, where the unit does not trap.
void kz_write_real_float(kz_file* file, int32_t width, double value) {
  rt::CheckFloatingPoint();
  rt::WriteRealFloat(rt::FileOf(file), width, value);
}
void kz_write_real_fixed(kz_file* file, int32_t fractionDigits, int32_t width, double value) {
  rt::CheckFloatingPoint();
  rt::WriteRealFixed(rt::FileOf(file), fractionDigits, width, value);
}
bool kz_real_output_module_hook() { return rt::kzfil19::ModuleInitHook(); }

}  // extern "C"
