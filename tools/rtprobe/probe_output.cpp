/*
 * Gathers one output line in a static buffer shared by the whole program and sends it when the
 * line is ended. Text, bytes and formatted numbers are only appended; EndLine passes the line on
 * and empties the buffer. Error text bypasses the buffer, so a failure message does not carry
 * along a half-built line.
 */
#include "probe_output.h"

#include <initializer_list>

#include "exceptions/exception_codes.h"
#include "exceptions/runtime_flags.h"
#include "exceptions/termination.h"
#include "files/file_lifecycle.h"
#include "output/write_statements.h"
#include "platform/os_services.h"
#include "probe_commands.h"

namespace probe {

namespace {

char line[1024];
int32_t used;

void PutByte(char c) {
  // Bytes past the 1024th are dropped, which keeps `used` within the buffer.
  if (used < static_cast<int32_t>(sizeof line)) line[used++] = c;
}

}  // namespace

void PutText(const char* text) {
  while (*text) PutByte(*text++);
}

void PutBytes(const char* bytes, int32_t count) {
  for (int32_t i = 0; i < count; ++i) PutByte(bytes[i]);
}

int32_t FormatDecimal(int64_t value, char* text) {
  // Negating in unsigned arithmetic keeps the lowest int64_t defined: its magnitude,
  // 9223372036854775808, does not fit the signed type.
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  char digits[20];
  int32_t n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  // The digits were produced lowest first, so they are copied backwards: -120 gives 0, 2, 1 and
  // becomes "-120".
  int32_t length = 0;
  if (value < 0) text[length++] = '-';
  while (n > 0) text[length++] = digits[--n];
  text[length] = '\0';
  return length;
}

void PutNumber(int64_t value) {
  char text[kDecimalRoom];
  PutBytes(text, FormatDecimal(value, text));
}

void EndLine() {
  if (rt::RuntimeFlags & rt::kStandardOutputOpened) {
    rt::BeginWriteText(&rt::standardOutput);
    rt::WriteString(&rt::standardOutput, used, used, line);
    rt::Writeln(&rt::standardOutput);
    used = 0;
    return;
  }
  PutByte('\r');
  PutByte('\n');
  auto count = static_cast<uint32_t>(used);
  used = 0;
  uint32_t written = 0;
  rt::ApiRet rc = rt::DosWrite(1, line, count, &written);
  // A short write also ends the program, even when the code is NO_ERROR.
  if (rc != rt::NO_ERROR || written != count) EndOnFailedTransfer("writing standard output", rc);
}

void PutErrorText(const char* text) {
  uint32_t written;
  // The result is ignored: EndOnFailedTransfer itself writes through here, so calling it on
  // failure would recurse.
  rt::DosWrite(2, text, static_cast<uint32_t>(Length(text)), &written);
}

void PutErrorLine(const char* text) {
  PutErrorText(text);
  PutErrorText("\r\n");
}

void EndOnFailedTransfer(const char* what, uint32_t code) {
  char number[kDecimalRoom];
  FormatDecimal(code, number);
  // One write for the text, as the fault probe's lines: `what` is one of
  // the probe's own short phrases.
  char text[128];
  int32_t at = 0;
  for (const char* part : {"rtprobe: ", what, " failed, error ", static_cast<const char*>(number)})
    while (*part != '\0' && at < static_cast<int32_t>(sizeof text) - 1) text[at++] = *part++;
  text[at] = '\0';
  PutErrorLine(text);
  rt::Halt(rt::ExcepOSFailure);
}

}  // namespace probe
