// unhandled MODE [ARGS]: raises exceptions that no handler takes, for the
// tests of the report.  After the raise returns (the user continued) it
// writes "continued"; an exit procedure writes "exit procedure".
//
//   unhandled raise CODE QUALIFIER SEVERITY INFO TEXT DEPTH POSITIONS
//       from DEPTH nested procedures; TEXT "-" for none, "+N" for N x's;
//       POSITIONS 1 gives the frames position records
//   unhandled nested      a second exception raised in a handler body
//   unhandled termination a third one, inside an inner handler's body
//   unhandled resignal    a handler body re-signals the exception it took as
//                         fatal

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "exceptions/handlers.h"
#include "exceptions/raise.h"
#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "frames/position_records.h"
#include "output/write_statements.h"
#include "support/test_program.h"

namespace {

int32_t Number(int i) { return static_cast<int32_t>(std::strtol(test::ProgramArgument(i), nullptr, 0)); }

void Say(const char* text) {
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, static_cast<int32_t>(std::strlen(text)),
                  static_cast<int32_t>(std::strlen(text)), text);
  rt::Writeln(&rt::standardOutput);
}

// Position records: the module record lies among the code, so that its line
// table reaches the procedures with 16-bit increments; the procedure records
// and the line table are filled in at start.
uint32_t lineTable[2];
struct ModuleRecord {
  const uint32_t* lineTable;
  uint16_t lineCount;
  uint8_t name[8];
};
[[gnu::section(".text.unhandled_positions"), gnu::used]] const ModuleRecord kModuleRecord = {
    lineTable, 1, {7, 'R', 'E', 'P', 'O', 'R', 'T', 'S'}};
struct alignas(4) ProcedureRecord {
  uint8_t bytes[6 + 16];
};
ProcedureRecord innerRecord, outerRecord;

void MakeProcedureRecord(ProcedureRecord* record, const char* name) {
  auto offset = static_cast<int32_t>(reinterpret_cast<const uint8_t*>(&kModuleRecord) - record->bytes);
  std::memcpy(record->bytes, &offset, 4);
  record->bytes[6] = static_cast<uint8_t>(std::strlen(name));
  std::memcpy(record->bytes + 7, name, record->bytes[6]);
}

RT_PROCEDURE void Inner(int32_t depth);
RT_PROCEDURE void MainBody();

void MakePositionRecords() {
  // Every address of both procedures lies on line 7, wherever the compiler
  // placed them.
  intptr_t lowest = std::min(reinterpret_cast<intptr_t>(&Inner), reinterpret_cast<intptr_t>(&MainBody));
  auto start = lowest - reinterpret_cast<intptr_t>(&kModuleRecord);
  lineTable[0] = (static_cast<uint32_t>(start & 0xFFFF) << 16) | 7;
  lineTable[1] = (0x7FFFu << 16) | 9;
  MakeProcedureRecord(&innerRecord, "Inner");
  MakeProcedureRecord(&outerRecord, "MainBody");
}

void WithPosition(rt::ProcedureFrame* frame, const ProcedureRecord* record) {
  if (Number(8) != 1) return;
  frame->marker |= rt::kMarkerHasPosition;
  frame->position = record;
}

[[gnu::noinline]] void RaiseAsAsked() {
  rt::ExceptionRecord* record = rt::NewExceptionRecord(
      static_cast<uint32_t>(Number(2)), __builtin_return_address(0), rt::currentFrame,
      rt::QualifierWord(static_cast<uint8_t>(Number(3)), static_cast<uint8_t>(Number(4))), Number(5));
  const char* text = test::ProgramArgument(6, "-");
  char many[400];
  if (text[0] == '+') {
    int n = std::atoi(text + 1);
    std::memset(many, 'x', static_cast<size_t>(n));
    rt::SetExceptionText(static_cast<uint32_t>(n), many, record);
  } else if (std::strcmp(text, "-") != 0) {
    rt::SetExceptionText(static_cast<uint32_t>(std::strlen(text)), text, record);
  }
  rt::SignalException(record);
}

RT_PROCEDURE void Inner(int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  WithPosition(&frame, &innerRecord);
  if (depth > 1)
    Inner(depth - 1);
  else
    RaiseAsAsked();
  RT_LEAVE(frame);
}

void TakeAll(rt::DispatchContext* context) {
  static const uint8_t all[] = {0, 255};
  rt::MatchExceptionList(context, all);
}

// A handler takes a first exception and raises another in its body.
RT_PROCEDURE void Nested(bool third) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, TakeAll)) {
    if (third) {
      rt::HandlerRecord inner;
      if (RT_PUSH_HANDLER(frame, inner, TakeAll)) {
        rt::RaiseAt(rt::ExcepCASE, 0, 3, __builtin_return_address(0));
      } else {
        rt::RaiseAt(rt::ExcepGOTO, 0, 2, __builtin_return_address(0));
      }
    } else {
      rt::RaiseAt(rt::ExcepPointer, 0, 2, __builtin_return_address(0));
    }
    rt::EndHandler();
  } else {
    rt::RaiseAt(rt::ExcepUser, 0, 1, __builtin_return_address(0));
  }
  RT_LEAVE(frame);
}

// A handler takes a user exception and re-signals it as fatal.
RT_PROCEDURE void Resignal() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, TakeAll)) {
    rt::ResignalFatal();
  } else {
    const uint8_t text[] = {5, 'f', 'i', 'r', 's', 't'};
    rt::RaiseUserException(text, 5);
  }
  RT_LEAVE(frame);
}

void ExitProcedure() { Say("exit procedure"); }

void RegisterTheExitProcedure() { rt::RegisterExitProcedure(ExitProcedure); }

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  MakePositionRecords();
  WithPosition(&frame, &outerRecord);
  const char* mode = test::ProgramArgument(1);
  if (std::strcmp(mode, "raise") == 0) Inner(Number(7) < 1 ? 1 : Number(7));
  if (std::strcmp(mode, "nested") == 0) Nested(false);
  if (std::strcmp(mode, "termination") == 0) Nested(true);
  if (std::strcmp(mode, "resignal") == 0) Resignal();
  Say("continued");
  RT_LEAVE(frame);
}

}  // namespace

KZRT_TEST_PROGRAM(MainBody, RegisterTheExitProcedure)
