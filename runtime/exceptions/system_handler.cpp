// The runtime's operating-system exception handler.  Each processor fault
// that the system reports becomes an exception record with its code,
// qualifier and information; the fix-up that lets the interrupted code go on
// is applied to the saved context; and the context is rewritten so that the
// thread, on leaving the system's dispatch, enters ResumeAfterSystemException
// at the faulting instruction and signals the record there as if that
// instruction had raised it.

#include "exceptions/system_handler.h"

#include <cstddef>

#include "exceptions/arithmetic_checks.h"
#include "exceptions/exception_codes.h"
#include "exceptions/raise.h"
#include "platform/division_fixup.h"
#include "platform/os_services.h"
#include "platform/process.h"
#include "platform/resume_layout.h"
#include "platform/standard_error_line.h"
#include "platform/trap_repairs.h"
#include "exceptions/termination.h"

namespace rt {

// The resume code reads these fields.
static_assert(offsetof(ExceptionRecord, address) == kRecordAddressOffset);
static_assert(offsetof(ExceptionRecord, frame) == kRecordFrameOffset);

namespace {

constexpr uint32_t kRequiredGroups = CONTEXT_CONTROL | CONTEXT_INTEGER;
constexpr uintptr_t kNilAccessLimit = 4096;

// The breakpoints that reached this handler, which dismisses them: a
// breakpoint that a debugger takes never arrives here.
__thread uint32_t dismissedBreakpoints;

// For records 0 and 1 of the thread: what continuing their fault does.
enum class Continued : uint8_t {
  GoesOn,        // the repair lets the interrupted code go on
  RunsAgain,     // the faulting instruction runs again as it was (an access, an
                 // instruction that no repair completes), and faults again
  CannotReturn,  // the way back has no room on the interrupted stack
};
__thread Continued continuedFault[2];

struct Translation {
  ExceptionCode code;
  uint16_t qualifierWord;
  int32_t information;
  void* lineToRelease;  // the stack line of a stack overflow
  bool runsAgain;       // continued, the faulting instruction runs again unrepaired
};

Continued& ContinuedFault(const ExceptionRecord* record) {
  return continuedFault[record == &CurrentThreadBlock()->records[0] ? 0 : 1];
}

enum class Outcome { Translated, PassOn, NotListed };

int32_t Low32(uintptr_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// The bound instruction: skipped, reported with the checked register's value
// as the kind of range check that the frame's marker names.  An instruction
// that is not a bound check cannot be skipped: it is reported as fatal rather
// than run again.
Translation BoundTrap(ContextRecord* context) {
  int32_t checked = 0;
  bool skipped = SkipBoundInstruction(context, &checked);
  RangeCheckReport kind = RangeCheckFor(currentFrame != nullptr ? currentFrame->marker : 0);
  return {kind.code, QualifierWord(kind.qualifier, skipped ? 0 : 1), checked, nullptr, !skipped};
}

Outcome TranslateFault(const ExceptionReportRecord* report, ContextRecord* context, Translation* t) {
  switch (report->number) {
    case XCPT_ACCESS_VIOLATION: {
      uintptr_t kind = report->parameters[0], address = report->parameters[1];
      bool nil = (kind == XCPT_READ_ACCESS || kind == XCPT_WRITE_ACCESS) && address < kNilAccessLimit;
      *t = {ExcepAccessViolation, QualifierWord(nil ? ExcepNilAccess : ExcepNoQualifier, 1), Low32(address),
            nullptr, true};
      return Outcome::Translated;
    }
    case XCPT_INTEGER_DIVIDE_BY_ZERO: {
      // Continued, the division gives the dividend and remainder 0.  An
      // instruction that is not a division cannot be completed: it is
      // reported as fatal rather than run again.
      bool completed = CompleteDivisionByOne(context);
      *t = {ExcepIllegalValue, QualifierWord(ExcepDivZero, completed ? 0 : 1), 0, nullptr, !completed};
      return Outcome::Translated;
    }
    case XCPT_INTEGER_OVERFLOW:
      SkipOverflowTrap(context);
      *t = {ExcepIntegerOverflow, QualifierWord(ExcepNoQualifier, 0), 0, nullptr, false};
      return Outcome::Translated;
    case XCPT_ARRAY_BOUNDS_EXCEEDED: *t = BoundTrap(context); return Outcome::Translated;
    case XCPT_GUARD_PAGE_VIOLATION: {
      // Above the line a stack grows; the line itself is its last page.
      auto* page = reinterpret_cast<char*>(report->parameters[1] & ~uintptr_t{kPageSize - 1});
      if (!IsStackLine(page)) return Outcome::PassOn;
      KeepStackLine(page);
      *t = {ExcepStackOverflow, QualifierWord(ExcepNoQualifier, 0), 0, page, false};
      return Outcome::Translated;
    }
    default: return Outcome::NotListed;
  }
}

bool TranslateFloatingFault(const ExceptionReportRecord* report, ContextRecord* context, Translation* t) {
  FloatingFaultReport floating;
  if (!ReportOfFloatingFault(report->number, &floating)) return false;
  *t = {floating.code, floating.qualifierWord, 0, nullptr, false};
  // The unit starts afresh: no exception pending, every register empty.
  ClearFloatingPointState(context);
  return true;
}

[[noreturn]] void EndAfterStackExhaustion() { Halt(-1); }

// No stack is left for signalling the record: the program ends with a
// message, in the thread's own context, on the runtime stack.
void EndForLackOfStack(ContextRecord* context, const ExceptionRecord* record) {
  StandardErrorLine line;
  line.Text("\r\nException detected with no stack left to report it: ");
  EnumName name = ShownEnumName(ExceptionNames, kMaxExceptionCode, record->code);
  line.Characters(name.characters, name.length);
  line.Write();
  if (!PlaceEndingCall(context, EndAfterStackExhaustion)) ExitProcess(-1);
}

}  // namespace

int32_t SystemExceptionHandler(ExceptionReportRecord* report, ExceptionRegistrationRecord*,
                               ContextRecord* context, void*) {
  if (report->handlerFlags & EH_UNWINDING) return XCPT_CONTINUE_SEARCH;
  if (report->number == XCPT_BREAKPOINT) {
    ++dismissedBreakpoints;
    return XCPT_CONTINUE_EXECUTION;
  }
  if (context == nullptr || (context->flags & kRequiredGroups) != kRequiredGroups)
    return XCPT_CONTINUE_SEARCH;

  Translation t{};
  Outcome outcome = TranslateFault(report, context, &t);
  if (outcome == Outcome::PassOn) return XCPT_CONTINUE_SEARCH;
  if (outcome == Outcome::NotListed &&
      !((context->flags & CONTEXT_FLOATING_POINT) && TranslateFloatingFault(report, context, &t)))
    return XCPT_CONTINUE_SEARCH;

  // The record travels in the hand-over register; that register's own value
  // waits in the record's frame field until the resume code has saved it.
  ExceptionRecord* record = NewExceptionRecord(
      t.code, reinterpret_cast<CodeAddress>(ContextInstruction(*context)),
      reinterpret_cast<ProcedureFrame*>(ContextHandOver(*context)), t.qualifierWord, t.information);
  ResumePlacement placement = PlaceResumeStack(context, t.lineToRelease);
  if (placement == ResumePlacement::NoRoom) {
    EndForLackOfStack(context, record);
    return XCPT_CONTINUE_EXECUTION;
  }
  ContinuedFault(record) = t.runsAgain ? Continued::RunsAgain : Continued::GoesOn;
  if (placement == ResumePlacement::NotReturning) {
    // The report does not offer to continue what cannot be.
    ContinuedFault(record) = Continued::CannotReturn;
    if (record->severity == 0) record->severity = 1;
  }
  SetContextHandOver(context, reinterpret_cast<uintptr_t>(record));
  SetContextInstruction(context, reinterpret_cast<uintptr_t>(&ResumeAfterSystemException));
  return XCPT_CONTINUE_EXECUTION;
}

void InstallExceptionHandler() {
  ThreadBlock* block = CurrentThreadBlock();
  block->registration.handler = SystemExceptionHandler;
  block->signature[0] = kSignatureHigh;
  block->signature[1] = kSignatureLow;
  DosSetExceptionHandler(&block->registration);
}

}  // namespace rt

extern "C" void rt_signal_resumed_exception(rt::ExceptionRecord* record, const rt::ResumeHandOver* handOver) {
  // The frame at the fault: the faulting compiled procedure's, or the
  // runtime routine's that faulted on its behalf.
  record->frame = rt::currentFrame;
  // An exception of the thread's stack signalled on the runtime stack.
  auto* interrupted = reinterpret_cast<const char*>(handOver->interruptedStack);
  bool switched = rt::OnRuntimeStack(handOver) && !rt::OnRuntimeStack(interrupted);
  if (switched) rt::AnnounceRuntimeStack();
  uint32_t dismissed = rt::dismissedBreakpoints;
  rt::SignalException(record);
  // A fault that no repair lets go on, or that cannot return, comes back
  // only when DebuggerBreak replaced its report by the debugger trap.  A
  // debugger that took the trap decides (the faulting instruction runs again,
  // or wherever it set the record's address); when the trap reached the
  // runtime instead, no debugger is there, and the instruction would fault
  // again without end.  The way back that has no room is never taken.
  rt::Continued continued = rt::ContinuedFault(record);
  if (continued == rt::Continued::CannotReturn ||
      (continued == rt::Continued::RunsAgain && rt::dismissedBreakpoints != dismissed))
    rt::Halt(-1);
  if (handOver->lineToRelease != nullptr) rt::ReleaseStackLine(handOver->lineToRelease);
  if (switched) rt::AnnounceReturnToThreadStack(interrupted);
}
