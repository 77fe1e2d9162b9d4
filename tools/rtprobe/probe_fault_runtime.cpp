// The runtime-detected errors of `rtprobe fault`, each raised from a compiled
// procedure called from the main body:
//
//   width, width-large   WriteInteger of 42 with width -1 and 32761; continued
//                        with the repaired width (0 and 12)
//   fracdigits           WriteRealFixed of 2.5 with 5 fraction digits in a
//                        width of 3; continued with 0 fraction digits
//   string-index         the string index check of index 0
//   substring            substring bounds 0..9 of a 5-character string with
//                        the substring check on
//   string-overflow      a 7-character value into a string of capacity 3 with
//                        the overflow check on
//   case                 a selector that matches no case label
//   goto-gone            a jump to a label whose frame is gone
//   assertion            a failed assertion with a message
//   user                 the program's own exception, with a message and 42
//   double-free          a heap block released twice
//   bad-pointer          the heap pointer check of an address outside every arena
//   heapstring-size      a heap string of capacity 0
//   version              a module whose interface version check fails
//   init-cycle           two modules that wait for each other
//   nested               a handler raises a second exception in its body
//   termination          the same, and an inner handler's body raises a third

#include <cstdint>

#include "exceptions/handlers.h"
#include "exceptions/nonlocal_goto.h"
#include "exceptions/raise.h"
#include "exceptions/case_selection.h"
#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "memory/heap.h"
#include "output/integer_output.h"
#include "output/real_fixed.h"
#include "output/write_statements.h"
#include "probe_faults.h"
#include "startup/modules.h"
#include "strings/new_string.h"
#include "strings/assertion.h"
#include "strings/string_store.h"
#include "strings/string_temps.h"
#include "strings/substring_bounds.h"

namespace probe {

namespace {

RT_PROCEDURE void WriteWithWidth(int32_t width) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteChar(&rt::standardOutput, 1, '[');
  rt::WriteInteger(&rt::standardOutput, width, 42);
  rt::WriteChar(&rt::standardOutput, 1, ']');
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

RT_PROCEDURE void WriteFixedTooManyDigits() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteChar(&rt::standardOutput, 1, '[');
  rt::WriteRealFixed(&rt::standardOutput, 5, 3, 2.5);
  rt::WriteChar(&rt::standardOutput, 1, ']');
  rt::Writeln(&rt::standardOutput);
  RT_LEAVE(frame);
}

RT_PROCEDURE void IndexZero() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::CheckStringIndex(0, 5);
  RT_LEAVE(frame);
}

RT_PROCEDURE void SubstringOutOfBounds() {
  RT_ENTER(frame, rt::kStandardMarker | rt::kMarkerSubstringCheck);
  rt::SubstringBounds("abcde", 5, 0, 9);
  RT_LEAVE(frame);
}

RT_PROCEDURE void StringTooLong() {
  RT_ENTER(frame, rt::kStandardMarker | rt::kMarkerStringOverflowCheck);
  rt::BoundedString<3> target{};
  rt::TempMark mark = rt::RecordTempPosition();
  rt::PushChars("sevenchars", 7);
  rt::StringDestination end = rt::PopToString(target.places, 3);
  rt::EndBoundedStore(target.places, 3, end);
  rt::RestoreTempPosition(mark);
  RT_LEAVE(frame);
}

RT_PROCEDURE void NoCaseLabel() {
  RT_ENTER(frame, rt::kStandardMarker);
  const rt::CaseTarget targets[] = {1, 2, rt::kCaseErrorTarget};
  rt::CaseJump(7, 1, 2, targets);
  RT_LEAVE(frame);
}

RT_PROCEDURE void JumpToGoneLabel() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::ProcedureFrame gone{};
  rt::JumpLabel label{};
  rt::NonLocalGoto(&gone, &label);
  RT_LEAVE(frame);
}

RT_PROCEDURE void FailedAssertion() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::PushChars("count must be positive", 22);
  rt::CheckAssertion(false);
  RT_LEAVE(frame);
}

RT_PROCEDURE void UserException() {
  RT_ENTER(frame, rt::kStandardMarker);
  static const uint8_t kMessage[] = {9, 'p', 'r', 'o', 'b', 'e', ' ', 's', 'a', 'y'};
  rt::RaiseUserException(kMessage, 42);
  RT_LEAVE(frame);
}

RT_PROCEDURE void ReleaseTwice() {
  RT_ENTER(frame, rt::kStandardMarker);
  void* block = nullptr;
  rt::HeapAllocate(16, 0, &block);
  rt::HeapFree(block, 16);
  rt::HeapFree(block, 16);
  RT_LEAVE(frame);
}

RT_PROCEDURE void CheckForeignPointer() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::CheckHeapPointer(&frame);
  RT_LEAVE(frame);
}

RT_PROCEDURE void HeapStringOfNoCapacity() {
  RT_ENTER(frame, rt::kStandardMarker);
  uint8_t* text = nullptr;
  rt::NewHeapString(&text, 0, 0);
  if (text != nullptr) rt::DisposeHeapString(text);
  RT_LEAVE(frame);
}

// A module "badmod" of interface version 2, imported by one built against 1.
const uint8_t kBadModuleName[] = {6, 'b', 'a', 'd', 'm', 'o', 'd'};
RT_PROCEDURE void BadModuleCheckEntry(uint32_t expected) {
  if (rt::CheckModuleVersion(kBadModuleName, 2, expected, __builtin_return_address(0))) return;
  rt::EndModuleCheck();
}
RT_PROCEDURE void ImporterCheckEntry(uint32_t) { BadModuleCheckEntry(1); }

RT_PROCEDURE void VersionMismatch() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::CheckModuleInterfaces(ImporterCheckEntry);
  RT_LEAVE(frame);
}

// Two modules, each waiting for the other.
uint32_t firstFlag = rt::kModuleNotInitialized;
uint32_t secondFlag = rt::kModuleNotInitialized;
bool FirstHook() { return rt::ModuleInitialized(&secondFlag) && rt::TakeModuleInitFlag(&firstFlag); }
bool SecondHook() { return rt::ModuleInitialized(&firstFlag) && rt::TakeModuleInitFlag(&secondFlag); }

RT_PROCEDURE void InitializationCycle() {
  RT_ENTER(frame, rt::kStandardMarker);
  static const rt::ModuleInitHook kTable[] = {FirstHook, SecondHook};
  rt::InitializeModules(kTable, kTable + 2);
  RT_LEAVE(frame);
}

void TakeEverything(rt::DispatchContext* context) {
  static const uint8_t kAll[] = {rt::ExcepPredefined, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, kAll);
}

RT_PROCEDURE void RaiseInHandler(bool third) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, TakeEverything)) {
    if (third) {
      rt::HandlerRecord inner;
      if (RT_PUSH_HANDLER(frame, inner, TakeEverything)) {
        rt::CheckStringIndex(3, 2);  // the third
        rt::EndHandler();
      } else {
        rt::CheckStringIndex(2, 1);  // the second, taken by the inner handler
      }
    } else {
      rt::CheckStringIndex(2, 1);  // the second
    }
    rt::EndHandler();
  } else {
    rt::CheckStringIndex(1, 0);  // the first
  }
  RT_LEAVE(frame);
}

}  // namespace

const Fault kRuntimeFaults[] = {
    {"width", 0, [](char**) { WriteWithWidth(-1); }},
    {"width-large", 0, [](char**) { WriteWithWidth(32761); }},
    {"fracdigits", 0, [](char**) { WriteFixedTooManyDigits(); }},
    {"string-index", 0, [](char**) { IndexZero(); }},
    {"substring", 0, [](char**) { SubstringOutOfBounds(); }},
    {"string-overflow", 0, [](char**) { StringTooLong(); }},
    {"case", 0, [](char**) { NoCaseLabel(); }},
    {"goto-gone", 0, [](char**) { JumpToGoneLabel(); }},
    {"assertion", 0, [](char**) { FailedAssertion(); }},
    {"user", 0, [](char**) { UserException(); }},
    {"double-free", 0, [](char**) { ReleaseTwice(); }},
    {"bad-pointer", 0, [](char**) { CheckForeignPointer(); }},
    {"heapstring-size", 0, [](char**) { HeapStringOfNoCapacity(); }},
    {"version", 0, [](char**) { VersionMismatch(); }},
    {"init-cycle", 0, [](char**) { InitializationCycle(); }},
    {"nested", 0, [](char**) { RaiseInHandler(false); }},
    {"termination", 0, [](char**) { RaiseInHandler(true); }},
};
const size_t kRuntimeFaultCount = sizeof kRuntimeFaults / sizeof kRuntimeFaults[0];

}  // namespace probe
