// stack_limits MODE [ARGS]: runs the program's own stack to its limits, for
// the tests that watch it from outside.  Lines go to standard output through
// the runtime's text output; the report goes to standard error.
//
//   frame BYTES          the main body calls a procedure with BYTES bytes of
//                        locals; writes "returned" when it comes back
//   frame-48k            the same with a fixed array of 49,152 bytes
//   continue LATER       an overflow that no handler takes (continued at the
//                        prompt: the descent goes on into the last page and
//                        comes back), writes "continued"; then LATER:
//                          handled   two overflows, each under a handler
//                          direct    as handled, with nothing written between
//                          reported  an overflow that no handler takes
//   below-line EXIT      an overflow that no handler takes, continued; in the
//                        last page a non-local exit (EXIT: goto, handler
//                        for a user exception raised there, or halt with 7)
//                        leaves it; then two overflows under handlers
//   in-dispatch WHEN     the dispatch code that is offered an overflow
//                        recurses without end (WHEN: once, the first time
//                        it is called; always, every time) and declines
//   pending-output       writes "pending" without a line end, then an
//                        overflow that no handler takes
//   near-line WHAT DISTANCE [TRAP]
//                        every exception that no handler takes is continued
//                        and writes "continued NAME" in place of the report
//                        (one that cannot be continued writes "ended NAME"
//                        and ends with its code); then, with the stack
//                        pointer placed (stack_placement.S), WHAT:
//                          overflow  a store at the stack pointer DISTANCE
//                                    bytes above the line's lower end: the
//                                    overflow; writes "returned"
//                          divide    a division by zero with the stack
//                                    pointer DISTANCE bytes above the line's
//                                    upper end (where the division traps);
//                                    writes "quotient N"
//                        TRAP: blocked, with SIGTRAP blocked; handled, with a
//                        SIGTRAP handler of the program's own
//
// A handler that takes an exception writes "taken NAME"; after a non-local
// exit from the last page the program writes whether the exit armed it
// again ("line armed").

#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "exceptions/exception_codes.h"
#include "exceptions/handlers.h"
#include "exceptions/nonlocal_goto.h"
#include "exceptions/raise.h"
#include "exceptions/termination.h"
#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "platform/memory_map.h"
#include "platform/stack_line.h"
#include "platform/thread_info.h"
#include "support/test_program.h"

namespace {

void Say(const char* text, bool lineEnd = true) {
  auto length = static_cast<int32_t>(std::strlen(text));
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, length, length, text);
  if (lineEnd)
    rt::Writeln(&rt::standardOutput);
  else
    rt::EndWrite(&rt::standardOutput);
}

// Whether the stack's last page is armed again: a guard page that catches
// the next overflow.
const char* LineState() {
  return rt::QueryPage(rt::StackLine()) == rt::PageState::Guard ? "line armed" : "line released";
}

// `what` and the exception's name without its prefix, on a line.
void SayNamed(const char* what, uint8_t code) {
  rt::EnumName name = rt::ShownEnumName(rt::ExceptionNames, rt::kMaxExceptionCode, code);
  char line[64];
  size_t length = std::strlen(what);
  std::memcpy(line, what, length);
  std::memcpy(line + length, name.characters, name.length);
  line[length + name.length] = '\0';
  Say(line);
}

void SayTaken(const rt::ExceptionRecord* record) { SayNamed("taken ", record->code); }

// A procedure with `bytes` bytes of locals, touched at both ends.
RT_PROCEDURE void Frame(uint32_t bytes) {
  RT_ENTER(frame, rt::kStandardMarker);
  auto* locals = static_cast<volatile char*>(__builtin_alloca(bytes));
  locals[0] = 1;
  locals[bytes - 1] = 1;
  RT_LEAVE(frame);
}

RT_PROCEDURE void Frame48k() {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[49152];
  locals[0] = 1;
  locals[sizeof locals - 1] = 1;
  RT_LEAVE(frame);
}

volatile bool endless = true;

RT_PROCEDURE int32_t Recurse(int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[64];
  locals[0] = static_cast<char>(depth);
  int32_t result = endless ? Recurse(depth + 1) + locals[0] : depth;
  RT_LEAVE(frame);
  return result;
}

// Descends until it runs in the stack's last page, where
// `atTheBottom` runs, and comes back.
RT_PROCEDURE void Descend(void (*atTheBottom)()) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[200];
  locals[0] = 1;
  if (rt::CurrentStackPointer() < rt::StackLine() + rt::kPageSize) {
    if (atTheBottom != nullptr) atTheBottom();
  } else {
    Descend(atTheBottom);
  }
  endless = endless && locals[0] == 1;
  RT_LEAVE(frame);
}

void TakeAll(rt::DispatchContext* context) {
  static const uint8_t all[] = {0, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, all);
}

void TakeUser(rt::DispatchContext* context) {
  static const uint8_t user[] = {rt::ExcepUser, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, user);
}

// Runs body under a handler with `dispatch` (by default one that takes every
// exception).  The handler body notes the state of the last page first.
const char* lineWhenTaken;

RT_PROCEDURE void Protected(void (*body)(), rt::DispatchCode dispatch = TakeAll) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, dispatch)) {
    lineWhenTaken = LineState();
    SayTaken(handler.taken);
    rt::EndHandler();
  } else {
    body();
    rt::PopHandler(&frame, &handler);
    Say("not taken");
  }
  RT_LEAVE(frame);
}

void Overflow() { Recurse(0); }

void OverflowTwiceUnderHandlers() {
  Protected(Overflow);
  Protected(Overflow);
}

// A non-local exit from the stack's last page.
rt::JumpLabel label;

void ExitByGoto() { rt::NonLocalGoto(rt::kMainProgramFrame, &label); }
void ExitByHandler() {
  rt::RaiseAt(rt::ExcepUser, rt::QualifierWord(rt::ExcepNoQualifier, 0), 0, __builtin_return_address(0));
}
void ExitByHalt() { rt::Halt(7); }

// The dispatch code of an overflow recurses before it declines.
bool recurseAlways;
bool recursed;

void RecurseThenDecline(rt::DispatchContext*) {
  if (recursed && !recurseAlways) return;
  recursed = true;
  Recurse(0);
}

RT_PROCEDURE void RecurseInDispatch() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, RecurseThenDecline)) {
    rt::EndHandler();
  } else {
    Recurse(0);
    rt::PopHandler(&frame, &handler);
  }
  RT_LEAVE(frame);
}

// Faults with the stack pointer placed (stack_placement.S).
extern "C" void rt_test_store_with_stack_at(char* sp);
extern "C" int32_t rt_test_divide_with_stack_at(char* sp, int32_t dividend);

void ContinueUnlessFatal(rt::ExceptionRecord* record) {
  if (record->severity == 0) return SayNamed("continued ", record->code);
  SayNamed("ended ", record->code);
  rt::Halt(record->code);
}

uintptr_t placedDistance;
int32_t placedQuotient;

void StoreAboveTheLinesLowerEnd() { rt_test_store_with_stack_at(rt::StackLine() + placedDistance); }
void DivideAboveTheLinesUpperEnd() {
  placedQuotient = rt_test_divide_with_stack_at(rt::StackLine() + rt::kPageSize + placedDistance, 1234);
}

// Descends until the stack pointer lies below `limit`, where `atTheBottom`
// runs.
RT_PROCEDURE void DescendBelow(const char* limit, void (*atTheBottom)()) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[200];
  locals[0] = 1;
  if (rt::CurrentStackPointer() < limit)
    atTheBottom();
  else
    DescendBelow(limit, atTheBottom);
  endless = endless && locals[0] == 1;
  RT_LEAVE(frame);
}

void ForeignTrapHandler(int) {}

void FaultNearTheLine(const char* what, const char* trap) {
  rt::SetUnhandledReport(ContinueUnlessFatal);
  placedDistance = std::strtoul(test::ProgramArgument(3), nullptr, 0);
  if (std::strcmp(trap, "blocked") == 0) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTRAP);
    sigprocmask(SIG_BLOCK, &set, nullptr);
  } else if (std::strcmp(trap, "handled") == 0) {
    struct sigaction action {};
    action.sa_handler = ForeignTrapHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTRAP, &action, nullptr);
  }
  // A kilobyte above the line: the page above it is committed, the line is
  // the guard page.
  const char* limit = rt::StackLine() + rt::kPageSize + 1024;
  bool divide = std::strcmp(what, "divide") == 0;
  DescendBelow(limit, divide ? DivideAboveTheLinesUpperEnd : StoreAboveTheLinesLowerEnd);
  if (!divide) return Say("returned");
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, 9, 9, "quotient ");
  rt::WriteInteger(&rt::standardOutput, 0, placedQuotient);
  rt::Writeln(&rt::standardOutput);
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  const char* mode = test::ProgramArgument(1);
  if (std::strcmp(mode, "frame") == 0) {
    Frame(static_cast<uint32_t>(std::strtoul(test::ProgramArgument(2), nullptr, 0)));
    Say("returned");
  } else if (std::strcmp(mode, "frame-48k") == 0) {
    Frame48k();
    Say("returned");
  } else if (std::strcmp(mode, "continue") == 0) {
    Descend(nullptr);
    const char* later = test::ProgramArgument(2);
    if (std::strcmp(later, "direct") != 0) Say("continued");
    if (std::strcmp(later, "reported") == 0) {
      Overflow();
    } else {
      OverflowTwiceUnderHandlers();
    }
    Say("done");
  } else if (std::strcmp(mode, "below-line") == 0) {
    const char* exit = test::ProgramArgument(2);
    if (std::strcmp(exit, "goto") == 0) {
      if (RT_MARK_LABEL(label)) {
        Say(LineState());
      } else {
        Descend(ExitByGoto);
      }
    } else if (std::strcmp(exit, "handler") == 0) {
      Protected([] { Descend(ExitByHandler); }, TakeUser);
      Say(lineWhenTaken);
    } else {
      Descend(ExitByHalt);
    }
    OverflowTwiceUnderHandlers();
    Say("done");
  } else if (std::strcmp(mode, "in-dispatch") == 0) {
    recurseAlways = std::strcmp(test::ProgramArgument(2), "always") == 0;
    RecurseInDispatch();
    Say("done");
  } else if (std::strcmp(mode, "pending-output") == 0) {
    Say("pending", false);
    Overflow();
  } else if (std::strcmp(mode, "near-line") == 0) {
    FaultNearTheLine(test::ProgramArgument(2), test::ProgramArgument(4));
  }
  RT_LEAVE(frame);
}

}  // namespace

KZRT_TEST_PROGRAM(MainBody)
