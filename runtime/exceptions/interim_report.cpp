// The report of an unhandled exception: one line on standard error naming
// the code, the qualifier, the severity and the information text; the
// program then ends.

#include "exceptions/exception_codes.h"
#include "exceptions/report.h"
#include "lifecycle/program_entry.h"
#include "platform/os_services.h"

namespace rt {

namespace {

// Collects one line and sends it with a single write. WriteTo leaves used_ as it is, so a buffer
// serves for one line.
class LineBuffer {
 public:
  void Put(const char* text) {
    while (*text) PutByte(static_cast<uint8_t>(*text++));
  }
  void PutName(EnumName name) {
    for (uint8_t i = 0; i < name.length; ++i) PutByte(name.characters[i]);
  }
  void PutNumber(uint32_t value) {
    // Ten digits hold the largest value, 4294967295. They are produced lowest first and put out in
    // reverse: 305 is stored as 5, 0, 3. The do loop makes 0 print as one digit.
    char digits[10];
    int n = 0;
    do {
      digits[n++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value != 0);
    while (n > 0) PutByte(static_cast<uint8_t>(digits[--n]));
  }
  void WriteTo(int32_t handle) {
    uint32_t written;
    DosWrite(handle, bytes_, used_, &written);
  }

 private:
  void PutByte(uint8_t byte) {
    // Bytes that find the buffer full are dropped, so an overlong line loses its end.
    if (used_ < sizeof bytes_) bytes_[used_++] = byte;
  }
  uint8_t bytes_[400];
  uint32_t used_ = 0;
};

}  // namespace

void ReportException(ExceptionRecord* record) {
  LineBuffer line;
  line.Put("Unhandled exception ");
  // A code out of range prints as "?", so the number after it still tells which it was.
  line.PutName(LookupEnumName(ExceptionNames, kMaxExceptionCode, record->code));
  line.Put(" (code ");
  line.PutNumber(record->code);
  line.Put("), qualifier ");
  line.PutName(LookupEnumName(QualifierNames, kMaxExceptionQualifier, record->qualifier));
  line.Put(" (");
  line.PutNumber(record->qualifier);
  line.Put("), severity ");
  line.PutNumber(record->severity);
  if (record->text[0] > 0) {
    line.Put(", text ");
    line.PutName(EnumName{record->text + 1, record->text[0]});
  }
  line.Put("\r\n");
  line.WriteTo(2);
  Halt(0);
}

}  // namespace rt
