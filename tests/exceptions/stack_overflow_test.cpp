// Exhausting the program's own stack: the stack grows through its guard page
// down to the line, just above the stop page, where the overflow is reported;
// it is signalled on the runtime's stack, outside the program's 64 KB; a
// handler takes it and the program goes on, as often as it overflows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "exceptions/exception_codes.h"
#include "exceptions/unwind_hook.h"
#include "support/fault_support.h"
#include "machine_faults.h"
#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/runtime_stack.h"
#include "platform/stack_line.h"
#include "platform/thread_info.h"
#include "startup/program_entry.h"
#include "support/catch.h"

namespace {

constexpr int kRounds = 3;
constexpr uint32_t kPage = rt::kPageSize;

volatile bool recurse = true;

FAULT_PROCEDURE_SECTION(Recurse)
IN_FAULT_SECTION(Recurse) int32_t Recurse(int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[64];
  locals[0] = static_cast<char>(depth);
  int32_t result = recurse ? Recurse(depth + 1) + locals[0] : depth;
  RT_LEAVE(frame);
  return result;
}

struct Round {
  test::Caught caught;
  char* frameAt;  // the machine frame of the record's frame
  rt::PageState line;
};

struct Seen {
  char* lower;
  char* upper;
  char* line;
  rt::RuntimeStack runtime;
  Round rounds[kRounds];
  bool pagesAboveCommitted;
  bool wentOn;
} seen;

// The bytes of the runtime stack's pages above its line that signalling
// used: they are zero when they are committed.
uint32_t RuntimeStackUsed() {
  char* at = seen.runtime.line + kPage;
  while (at < seen.runtime.upper && *at == 0) ++at;
  return static_cast<uint32_t>(seen.runtime.upper - at);
}

uint32_t RuntimeStackRoom() { return static_cast<uint32_t>(seen.runtime.upper - seen.runtime.line - kPage); }

void NoteStacks() {
  seen.lower = rt::CurrentThreadInfo().stackLower;
  seen.upper = rt::CurrentThreadInfo().stackUpper;
  seen.line = rt::StackLine();
  rt::CurrentRuntimeStack(&seen.runtime);
}

RT_PROCEDURE void OverflowingBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  NoteStacks();
  for (Round& round : seen.rounds) {
    round.caught = test::Protect([] { Recurse(0); });
    round.frameAt =
        round.caught.frame != nullptr ? static_cast<char*>(round.caught.frame->machineFrame) : nullptr;
    round.line = rt::QueryPage(seen.line);
  }
  seen.pagesAboveCommitted = true;
  for (char* page = seen.line + kPage; page < seen.upper; page += kPage)
    seen.pagesAboveCommitted &= rt::QueryPage(page) == rt::PageState::Committed;
  recurse = false;
  seen.wentOn = Recurse(0) == 0;
  RT_LEAVE(frame);
}

const rt::ProgramImage overflowingImage{OverflowingBody};

TEST(StackOverflow, IsReportedAtTheLineAndTheProgramGoesOn) {
  ASSERT_EQ(rt::ProgramEntry(overflowingImage, "prog\0"), 0);
  // The line lies just above the lowest page and the stop page.
  EXPECT_EQ(seen.line, seen.lower + 2 * kPage);
  EXPECT_EQ(rt::QueryPage(seen.lower + kPage), rt::PageState::Reserved);
  for (int i = 0; i < kRounds; ++i) {
    const Round& round = seen.rounds[i];
    ASSERT_TRUE(round.caught.taken) << "round " << i;
    EXPECT_EQ(round.caught.code, rt::ExcepStackOverflow);
    EXPECT_EQ(round.caught.qualifier, 0);
    EXPECT_EQ(round.caught.severity, 0);
    EXPECT_EQ(round.caught.information, 0);
    EXPECT_TRUE(KzfRange_Recurse().Contains(round.caught.address)) << round.caught.address;
    ASSERT_NE(round.caught.frame, nullptr);
    EXPECT_EQ(round.caught.frame->marker, rt::kStandardMarker);
    // Not before the stack reached the line: the guard pages above it only
    // grew the stack.
    EXPECT_GE(round.frameAt, seen.line + kPage);
    EXPECT_LT(round.frameAt, seen.line + 2 * kPage);
    // The line catches the next overflow.
    EXPECT_EQ(round.line, rt::PageState::Guard);
  }
  EXPECT_TRUE(seen.pagesAboveCommitted);
  EXPECT_TRUE(seen.wentOn);
}

TEST(StackOverflow, IsSignalledOnTheRuntimeStackOutsideTheRegion) {
  ASSERT_EQ(rt::ProgramEntry(overflowingImage, "prog\0"), 0);
  EXPECT_TRUE(seen.runtime.upper <= seen.lower || seen.runtime.lower >= seen.upper);
  uint32_t used = RuntimeStackUsed();
  std::printf("runtime stack used by signalling to a handler: %u of %u bytes\n", used, RuntimeStackRoom());
  EXPECT_GT(used, 0u);
  EXPECT_LE(used + kPage, RuntimeStackRoom());
  // Its own reserve was not needed.
  for (char* at = seen.runtime.reserveBottom; at < seen.runtime.line; ++at) ASSERT_EQ(*at, 0);
}

RT_PROCEDURE void UnhandledOverflowBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  NoteStacks();
  recurse = true;
  Recurse(0);
  RT_LEAVE(frame);
}

TEST(StackOverflow, TheReportAndTheEndHaveRoomOnTheRuntimeStack) {
  // No handler: the report ends the program, from the runtime stack.
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{UnhandledOverflowBody}, "prog\0"), rt::ExcepStackOverflow);
  uint32_t used = RuntimeStackUsed();
  std::printf("runtime stack used by the report and Halt: %u of %u bytes\n", used, RuntimeStackRoom());
  EXPECT_GT(used, 0u);
  EXPECT_LE(used + kPage, RuntimeStackRoom());
}

// The range that a handler taking the overflow discards lies on the
// program's stack: from the interrupted stack pointer up to the frame inside
// the handler's, wherever the runtime stack lies.
struct Discarded {
  uint32_t length;
  char* lowest;
} discarded;
char* protectedFrame;

void RecordDiscarded(const void* lowest, const void* highest) {
  auto* low = const_cast<char*>(static_cast<const char*>(lowest));
  discarded = {static_cast<uint32_t>(static_cast<const char*>(highest) - low), low};
}

RT_PROCEDURE void UnwoundBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  NoteStacks();
  rt::UnwindHook kept = rt::InstalledUnwindHook(rt::UnwindHookUser::FileRecords);
  rt::SetUnwindHook(rt::UnwindHookUser::FileRecords, RecordDiscarded);
  recurse = true;
  rt::ProcedureFrame* handlerFrame = nullptr;
  seen.rounds[0].caught = test::Protect([] { Recurse(0); }, test::TakeEverything, &handlerFrame);
  protectedFrame = static_cast<char*>(handlerFrame->machineFrame);
  rt::SetUnwindHook(rt::UnwindHookUser::FileRecords, kept);
  RT_LEAVE(frame);
}

TEST(StackOverflow, AHandlerDiscardsOnlyTheProgramsStack) {
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{UnwoundBody}, "prog\0"), 0);
  ASSERT_TRUE(seen.rounds[0].caught.taken);
  // The overflow may stop the probe of a frame whose stack pointer is in the
  // line already.
  EXPECT_GE(discarded.lowest, seen.line);
  EXPECT_LT(discarded.lowest, seen.line + 2 * kPage);
  // The range ends below the handler's frame record, or at it where the
  // frame's top is bounded by its caller's record (the range is half-open).
  EXPECT_LE(discarded.lowest + discarded.length, protectedFrame);
  EXPECT_GT(discarded.lowest + discarded.length, protectedFrame - 1024);
}

// A fault with too little stack above the line for signalling it is
// signalled on the runtime stack, and continued on the interrupted stack.
char* dispatchStack;
int32_t continuedQuotient;

void NoteStackAndDecline(rt::DispatchContext*) { dispatchStack = rt::CurrentStackPointer(); }

RT_PROCEDURE int32_t DivideByZero(int32_t dividend) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t quotient = test::MachineDivide(dividend, 0);
  RT_LEAVE(frame);
  return quotient;
}

RT_PROCEDURE int32_t DivideNearTheLine(int32_t depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[64];
  locals[0] = 1;
  int32_t result;
  if (rt::CurrentStackPointer() - (seen.line + kPage) < 700)
    result = DivideByZero(4321);
  else
    result = DivideNearTheLine(depth + 1) + locals[0] - 1;
  RT_LEAVE(frame);
  return result;
}

RT_PROCEDURE void NearTheLineBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  NoteStacks();
  test::ContinueUnhandled();
  test::Caught caught = test::Protect([] { continuedQuotient = DivideNearTheLine(0); }, NoteStackAndDecline);
  seen.wentOn = !caught.taken;
  seen.rounds[0].line = rt::QueryPage(seen.line);
  RT_LEAVE(frame);
}

TEST(StackOverflow, AFaultJustAboveTheLineIsSignalledOnTheRuntimeStack) {
  if (!test::kMachineDivisionTraps) GTEST_SKIP() << "the division raises as a runtime check does, without a fault";
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{NearTheLineBody}, "prog\0"), 0);
  EXPECT_TRUE(seen.wentOn);
  EXPECT_EQ(continuedQuotient, 4321);
  ASSERT_NE(dispatchStack, nullptr);
  EXPECT_GE(dispatchStack, seen.runtime.line + kPage);
  EXPECT_LT(dispatchStack, seen.runtime.upper);
  EXPECT_EQ(seen.rounds[0].line, rt::PageState::Guard);
}

// A fault while the overflow is signalled on the runtime stack is a nested
// exception signalled there too.
bool inDispatch;
int32_t nestedQuotient;
rt::ExceptionRecord nestedRecord;

void DivideThenTake(rt::DispatchContext* context) {
  if (inDispatch) return;  // the nested exception is not taken: it is continued
  inDispatch = true;
  nestedQuotient = DivideByZero(99);
  nestedRecord = rt::CurrentThreadBlock()->records[1];
  dispatchStack = rt::CurrentStackPointer();
  inDispatch = false;
  test::TakeEverything(context);
}

RT_PROCEDURE void NestedOnTheRuntimeStackBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  NoteStacks();
  test::ContinueUnhandled();
  recurse = true;
  seen.rounds[0].caught = test::Protect([] { Recurse(0); }, DivideThenTake);
  seen.wentOn = rt::CurrentThreadBlock()->nesting == 0;
  RT_LEAVE(frame);
}

TEST(StackOverflow, AFaultWhileItIsSignalledNestsOnTheRuntimeStack) {
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{NestedOnTheRuntimeStackBody}, "prog\0"), 0);
  EXPECT_TRUE(seen.rounds[0].caught.taken);
  EXPECT_EQ(seen.rounds[0].caught.code, rt::ExcepStackOverflow);
  EXPECT_EQ(nestedQuotient, 99);
  EXPECT_EQ(nestedRecord.code, rt::ExcepIllegalValue);
  EXPECT_EQ(nestedRecord.level, 1);
  EXPECT_GE(dispatchStack, seen.runtime.line + kPage);
  EXPECT_LT(dispatchStack, seen.runtime.upper);
  EXPECT_TRUE(seen.wentOn);
}

}  // namespace
