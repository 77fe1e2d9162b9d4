// Exhausting the program's own stack: the stack grows through its guard page
// down to the line, where the overflow is reported with the reserve below it
// left for signalling; a handler takes it and the program goes on, as often
// as it overflows.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>

#include "exceptions/exception_codes.h"
#include "fault_support.h"
#include "lifecycle/program_entry.h"
#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/thread_info.h"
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
  Round rounds[kRounds];
  bool pagesAboveCommitted;
  bool wentOn;
} seen;

// The bytes of the reserve that the signalling used: the reserve is zero
// when it is committed.
uint32_t ReserveUsed() {
  char* bottom = seen.lower + rt::kStackFloorPages * kPage;
  char* at = bottom;
  while (at < seen.line && *at == 0) ++at;
  return static_cast<uint32_t>(seen.line - at);
}

RT_PROCEDURE void OverflowingBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  seen.lower = rt::CurrentThreadInfo().stackLower;
  seen.upper = rt::CurrentThreadInfo().stackUpper;
  seen.line = rt::StackLine();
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
    EXPECT_LT(round.frameAt, seen.line + 3 * kPage);
    // The line catches the next overflow.
    EXPECT_EQ(round.line, rt::PageState::Guard);
  }
  EXPECT_TRUE(seen.pagesAboveCommitted);
  EXPECT_TRUE(seen.wentOn);
}

TEST(StackOverflow, SignallingLeavesPartOfTheReserveUnused) {
  ASSERT_EQ(rt::ProgramEntry(overflowingImage, "prog\0"), 0);
  uint32_t used = ReserveUsed();
  std::printf("reserve used by signalling to a handler: %u of %u bytes\n", used,
              rt::kStackReservePages * kPage);
  EXPECT_GT(used, 0u);
  EXPECT_LE(used + kPage, rt::kStackReservePages * kPage);
}

RT_PROCEDURE void UnhandledOverflowBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  seen.lower = rt::CurrentThreadInfo().stackLower;
  seen.line = rt::StackLine();
  recurse = true;
  Recurse(0);
  RT_LEAVE(frame);
}

TEST(StackOverflow, TheReportHasRoomOnTheReserve) {
  // No handler: the report ends the program, from the reserve.
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{UnhandledOverflowBody}, "prog\0"), rt::ExcepStackOverflow);
  uint32_t used = ReserveUsed();
  std::printf("reserve used by the report: %u of %u bytes\n", used, rt::kStackReservePages * kPage);
  EXPECT_GT(used, 0u);
  EXPECT_LE(used + kPage, rt::kStackReservePages * kPage);
}

// A fault with too little stack above the line for signalling it is
// signalled on the reserve, and continued on the interrupted stack.
char* dispatchStack;
int32_t continuedQuotient;

void NoteStackAndDecline(rt::DispatchContext*) { dispatchStack = rt::CurrentStackPointer(); }

RT_PROCEDURE int32_t DivideByZero(int32_t dividend) {
  RT_ENTER(frame, rt::kStandardMarker);
  int32_t quotient = dividend, remainder, divisor = 0;
  asm volatile("cltd\n\tidivl %2" : "+a"(quotient), "=&d"(remainder) : "r"(divisor) : "cc");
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
  seen.line = rt::StackLine();
  test::ContinueUnhandled();
  test::Caught caught = test::Protect([] { continuedQuotient = DivideNearTheLine(0); }, NoteStackAndDecline);
  seen.wentOn = !caught.taken;
  seen.rounds[0].line = rt::QueryPage(seen.line);
  RT_LEAVE(frame);
}

TEST(StackOverflow, AFaultJustAboveTheLineIsSignalledOnTheReserve) {
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{NearTheLineBody}, "prog\0"), 0);
  EXPECT_TRUE(seen.wentOn);
  EXPECT_EQ(continuedQuotient, 4321);
  ASSERT_NE(dispatchStack, nullptr);
  EXPECT_LT(dispatchStack, seen.line);
  EXPECT_EQ(seen.rounds[0].line, rt::PageState::Guard);
}

// A fault while the overflow is signalled on the reserve is a nested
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

RT_PROCEDURE void NestedOnTheReserveBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  seen.line = rt::StackLine();
  test::ContinueUnhandled();
  recurse = true;
  seen.rounds[0].caught = test::Protect([] { Recurse(0); }, DivideThenTake);
  seen.wentOn = rt::CurrentThreadBlock()->nesting == 0;
  RT_LEAVE(frame);
}

TEST(StackOverflow, AFaultWhileItIsSignalledNestsOnTheReserve) {
  ASSERT_EQ(rt::ProgramEntry(rt::ProgramImage{NestedOnTheReserveBody}, "prog\0"), 0);
  EXPECT_TRUE(seen.rounds[0].caught.taken);
  EXPECT_EQ(seen.rounds[0].caught.code, rt::ExcepStackOverflow);
  EXPECT_EQ(nestedQuotient, 99);
  EXPECT_EQ(nestedRecord.code, rt::ExcepIllegalValue);
  EXPECT_EQ(nestedRecord.level, 1);
  EXPECT_LT(dispatchStack, seen.line);
  EXPECT_TRUE(seen.wentOn);
}

}  // namespace
