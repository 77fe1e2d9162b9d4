// The exception report.  Every line is built in a fixed buffer and written
// to handle 2 with one write; nothing is taken from the heap.

#include "report/report.h"

#include "exceptions/exception_codes.h"
#include "exceptions/termination.h"
#include "files/file_lifecycle.h"
#include "input/keyboard.h"
#include "platform/code_addresses.h"
#include "platform/standard_error_line.h"

namespace rt {

namespace {

constexpr char kPrompt[] = "Do you wish to continue? ";

void PutShortString(StandardErrorLine& line, const uint8_t* s) { line.Characters(s + 1, s[0]); }

void PutName(StandardErrorLine& line, const uint8_t* table, uint32_t maxIndex, uint32_t index) {
  EnumName name = ShownEnumName(table, maxIndex, index);
  line.Characters(name.characters, name.length);
}

void WritePosition(StandardErrorLine& line, const ProcedureFrame* frame, CodeAddress address) {
  SourcePosition position = FindSourcePosition(frame, address);
  if (position.moduleName == nullptr) {
    line.Text("  address ");
    line.Hex(CodeOffsetInImage(address));
  } else {
    line.Text("  line ");
    line.Decimal(static_cast<int32_t>(position.line), 4);
    line.Text(" of module ");
    line.Characters(position.moduleName + 1, position.moduleName[0], 6);
    line.Text("  (in procedure ");
    PutShortString(line, position.procedureName);
    line.Text(")");
  }
  line.Write();
}

void WriteKind(StandardErrorLine& line, uint8_t code) {
  static const char* const kCategories[] = {"Access", "Assignment", "BindUnbind", "Control", "File",
                                            "Format", "Nonstatic",  "Numeric",    "Variants"};
  ExceptionCode kind = KindOf(code);
  if (kind == ExcepLanguage) {
    line.Text("ExcepKind: Language - ");
    ExceptionCode category = CategoryOf(code);
    line.Text(category == ExcepOther ? "Other" : kCategories[category - ExcepAccess]);
    line.Text(" - ");
    PutName(line, ExceptionNames, kMaxExceptionCode, code);
  } else if (kind == ExcepSystem) {
    line.Text("ExcepKind: System - ");
    PutName(line, ExceptionNames, kMaxExceptionCode, code);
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
  StandardErrorLine().Write();
}

}  // namespace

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

  StandardErrorLine line;
  line.Text("\r\n");  // the report begins with an empty line
  line.Text((record->level & 1) ? "Nested exception detected at" : "Exception detected at");
  line.Write();
  WritePosition(line, frame, address);
  WriteKind(line, code);
  if (qualifier != 0) {
    line.Text("Qualifier: ");
    PutName(line, QualifierNames, kMaxExceptionQualifier, qualifier);
    line.Write();
  }
  if (information != 0) {
    line.Text("  Info value: ");
    line.Decimal(information);
    line.Text("  (hex ");
    line.Hex(static_cast<uint32_t>(information));
    line.Text(")");
    line.Write();
  }
  if (record->text[0] != 0) {
    line.Text("  Info string: ");
    PutShortString(line, record->text);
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
