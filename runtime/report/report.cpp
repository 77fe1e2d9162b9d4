// The exception report.  Every line is built in a string target through the
// formatting operations and written to handle 2 with one write; nothing is
// taken from the heap.

#include "report/report.h"

#include "exceptions/exception_codes.h"
#include "exceptions/termination.h"
#include "files/file_lifecycle.h"
#include "files/os_file_interface.h"
#include "input/keyboard.h"
#include "output/integer_output.h"
#include "output/string_target.h"
#include "output/write_path.h"
#include "output/write_statements.h"
#include "platform/code_addresses.h"
#include "strings/string_layouts.h"

namespace rt {

namespace {

constexpr uint32_t kLineCapacity = 255;
constexpr uint32_t kTextCapacity = kLineCapacity - 2;  // room is kept for CR LF

constexpr char kPrompt[] = "Do you wish to continue? ";

class ReportLine {
 public:
  ReportLine() { BeginWriteStr(&target_, kTextCapacity, bytes_); }
  void Text(const char* text) {
    uint32_t n = 0;
    while (text[n] != 0) ++n;
    WriteString(&target_, static_cast<int32_t>(n), static_cast<int32_t>(n), text);
  }
  void Characters(const uint8_t* characters, uint32_t length, int32_t width) {
    WriteString(&target_, static_cast<int32_t>(length), width, characters);
  }
  void ShortString(const uint8_t* s) { Characters(s + 1, s[0], s[0]); }
  // A name of a names table without its prefix.
  void Name(const uint8_t* table, uint32_t maxIndex, uint32_t index) {
    EnumName name = LookupEnumName(table, maxIndex, index);
    if (name.length > kNamePrefixLength) Characters(name.characters + kNamePrefixLength, name.length - kNamePrefixLength, name.length - kNamePrefixLength);
    else Characters(name.characters, name.length, name.length);
  }
  void Integer(int32_t value, int32_t width) { WriteInteger(&target_, width, value); }
  void Hex(uint32_t value) {
    uint8_t digits[8];
    HexDigits8(value, digits);
    Characters(digits, 8, 8);
  }
  // WriteReportLine: the text, CR LF, one write to handle 2.
  void Write() {
    uint32_t length = target_.bufferSize - static_cast<uint32_t>(target_.remaining);
    bytes_[length] = '\r';
    bytes_[length + 1] = '\n';
    OsWrite(length + 2, bytes_, 2);
    BeginWriteStr(&target_, kTextCapacity, bytes_);
  }

 private:
  FileRecord target_;
  uint8_t bytes_[kLineCapacity];
};

void WritePosition(ReportLine& line, const ProcedureFrame* frame, CodeAddress address) {
  SourcePosition position = FindSourcePosition(frame, address);
  if (position.moduleName == nullptr) {
    line.Text("  address ");
    line.Hex(CodeOffsetInImage(address));
  } else {
    line.Text("  line ");
    line.Integer(static_cast<int32_t>(position.line), 4);
    line.Text(" of module ");
    uint8_t length = position.moduleName[0];
    line.Characters(position.moduleName + 1, length, length > 6 ? length : 6);
    line.Text("  (in procedure ");
    line.ShortString(position.procedureName);
    line.Text(")");
  }
  line.Write();
}

void WriteKind(ReportLine& line, uint8_t code) {
  static const char* const kCategories[] = {"Access", "Assignment", "BindUnbind", "Control", "File",
                                            "Format", "Nonstatic",  "Numeric",    "Variants"};
  ExceptionCode kind = KindOf(code);
  if (kind == ExcepLanguage) {
    line.Text("ExcepKind: Language - ");
    ExceptionCode category = CategoryOf(code);
    line.Text(category == ExcepOther ? "Other" : kCategories[category - ExcepAccess]);
    line.Text(" - ");
    line.Name(ExceptionNames, kMaxExceptionCode, code);
  } else if (kind == ExcepSystem) {
    line.Text("ExcepKind: System - ");
    line.Name(ExceptionNames, kMaxExceptionCode, code);
  } else {
    line.Text("ExcepKind: User-defined");
  }
  line.Write();
}

// The report ends the program with the exception's code as its exit code,
// so that the program's caller sees that it failed.
[[noreturn]] void EndReportedProgram(const ExceptionRecord* record) {
  CloseFilesAfterReport();
  Halt(ExitCodeOfException(record->code));
}

// Ends the program, or returns when the user chose to continue.  The
// question is asked only when the standard handles themselves are the
// console, whatever the program opened: a standard file redirected to a
// file, a pipe or another device, or closed, ends the program.
void Decide(const ExceptionRecord* record) {
  if (!StandardHandlesAreConsole() || record->severity != 0) EndReportedProgram(record);
  // Ctrl-C ends the program as n does, with the exception's code.
  if (AskContinueAnswer(kPrompt, sizeof kPrompt - 1) != ContinueAnswer::Yes)
    EndReportedProgram(record);
  OsWrite(2, "\r\n", 2);
}

}  // namespace

void HexDigits8(uint32_t value, uint8_t* digits) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int i = 7; i >= 0; --i, value >>= 4) digits[i] = static_cast<uint8_t>(kHex[value & 0xF]);
}

SourcePosition FindSourcePosition(const ProcedureFrame* frame, CodeAddress address) {
  constexpr uint32_t kNeeded = kMarkerCompiled | kMarkerHasPosition;
  if (frame == nullptr || (frame->marker & kNeeded) != kNeeded || frame->position == nullptr)
    return SourcePosition{nullptr, nullptr, 0};
  SourcePosition position = ReadPositionRecord(frame->position, address);
  position.line &= 0xFFFF;
  return position;
}

TracebackStep NextTracebackFrame(const ProcedureFrame* frame) {
  if (frame == nullptr) return {nullptr, nullptr};
  ProcedureFrame* caller = frame->link;
  if (caller == nullptr || caller->link == nullptr) return {nullptr, nullptr};
  return {caller, frame->returnAddress};
}

void ReportException(ExceptionRecord* record) {
  uint8_t code = record->code;
  uint8_t qualifier = record->qualifier;
  CodeAddress address = record->address;
  ProcedureFrame* frame = record->frame;
  int32_t information = record->information;

  ReportLine line;
  line.Text("\r\n");  // the report begins with an empty line
  line.Text((record->level & 1) ? "Nested exception detected at" : "Exception detected at");
  line.Write();
  WritePosition(line, frame, address);
  WriteKind(line, code);
  if (qualifier != 0) {
    line.Text("Qualifier: ");
    line.Name(QualifierNames, kMaxExceptionQualifier, qualifier);
    line.Write();
  }
  if (information != 0) {
    line.Text("  Info value: ");
    line.Integer(information, 0);
    line.Text("  (hex ");
    line.Hex(static_cast<uint32_t>(information));
    line.Text(")");
    line.Write();
  }
  if (record->text[0] != 0) {
    line.Text("  Info string: ");
    line.Characters(record->text + 1, record->text[0], record->text[0]);
    line.Write();
  }
  TracebackStep step = NextTracebackFrame(frame);
  if (step.frame != nullptr) {
    line.Text("Traceback: ");
    line.Write();
    for (int entries = 0; step.frame != nullptr && entries < kMaxTracebackEntries; ++entries) {
      WritePosition(line, step.frame, step.address);
      step = NextTracebackFrame(step.frame);
    }
  }
  Decide(record);
}

}  // namespace rt
