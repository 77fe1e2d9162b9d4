// rtprobe real float WIDTH, rtprobe real fixed WIDTH FD: reads values from
// the standard input, one a line, and writes each with WriteRealFloat or
// WriteRealFixed in brackets, one line per value.  A value is a decimal
// literal (parsed to the nearest double) or 0x and 16 hexadecimal digits
// giving the bit pattern; blank lines are passed over, anything else is
// answered with `invalid`.

#include <bit>
#include <cstdlib>

#include "files/file_lifecycle.h"
#include "output/real_fixed.h"
#include "output/real_float.h"
#include "output/write_statements.h"
#include "platform/os_services.h"
#include "probe_commands.h"
#include "probe_output.h"

namespace probe {

namespace {

constexpr int32_t kLongestLine = 400;

struct RealForm {
  bool fixed;
  int32_t width, fractionDigits;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t HexDigit(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool ParseBitPattern(const char* text, int32_t length, double* value) {
  if (length != 18) return false;
  uint64_t bits = 0;
  for (int32_t i = 2; i < length; ++i) {
    int32_t digit = HexDigit(text[i]);
    if (digit < 0) return false;
    bits = bits << 4 | static_cast<uint64_t>(digit);
  }
  *value = std::bit_cast<double>(bits);
  return true;
}

// [+-] digits [. digits] [e [+-] digits], with a digit before or after the point.
bool IsDecimalLiteral(const char* text, int32_t length) {
  int32_t i = 0, digits = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  for (; i < length && IsDigit(text[i]); ++i) ++digits;
  if (i < length && text[i] == '.')
    for (++i; i < length && IsDigit(text[i]); ++i) ++digits;
  if (digits == 0) return false;
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
    int32_t exponentDigits = 0;
    for (; i < length && IsDigit(text[i]); ++i) ++exponentDigits;
    if (exponentDigits == 0) return false;
  }
  return i == length;
}

bool ParseValue(char* text, int32_t length, double* value) {
  if (length > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) return ParseBitPattern(text, length, value);
  if (!IsDecimalLiteral(text, length)) return false;
  text[length] = 0;
  *value = std::strtod(text, nullptr);
  return true;
}

void WriteLine(const RealForm& form, char* text, int32_t length, bool cut) {
  while (length > 0 && (text[0] == ' ' || text[0] == '\t')) ++text, --length;
  while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r')) --length;
  if (length == 0) return;
  double value;
  if (cut || !ParseValue(text, length, &value)) {
    PutText("invalid ");
    PutBytes(text, length);
    EndLine();
    return;
  }
  rt::FileRecord* out = &rt::standardOutput;
  rt::BeginWriteText(out);
  rt::WriteChar(out, 1, '[');
  if (form.fixed)
    rt::WriteRealFixed(out, form.fractionDigits, form.width, value);
  else
    rt::WriteRealFloat(out, form.width, value);
  rt::WriteChar(out, 1, ']');
  rt::Writeln(out);
}

}  // namespace

void RunReal(int argc, char** argv) {
  RealForm form{};
  if (argc == 3 && Equal(argv[1], "float")) {
    form = {false, 0, 0};
    if (!NumberArgument(argv[2], &form.width)) return;
  } else if (argc == 4 && Equal(argv[1], "fixed")) {
    form = {true, 0, 0};
    if (!NumberArgument(argv[2], &form.width) || !NumberArgument(argv[3], &form.fractionDigits)) return;
  } else {
    return Usage("rtprobe real float WIDTH | rtprobe real fixed WIDTH FD");
  }
  // A line longer than kLongestLine is no value: it is answered with
  // `invalid` and its first kLongestLine characters.
  char line[kLongestLine + 1];
  int32_t used = 0;
  bool cut = false;
  char input[512];
  for (;;) {
    uint32_t read = 0;
    if (rt::ApiRet rc = rt::DosRead(0, input, sizeof input, &read); rc != rt::NO_ERROR)
      EndOnFailedTransfer("reading standard input", rc);
    if (read == 0) break;
    for (uint32_t i = 0; i < read; ++i) {
      if (input[i] == '\n') {
        WriteLine(form, line, used, cut);
        used = 0;
        cut = false;
      } else if (used < kLongestLine) {
        line[used++] = input[i];
      } else {
        cut = true;
      }
    }
  }
  WriteLine(form, line, used, cut);
}

}  // namespace probe
