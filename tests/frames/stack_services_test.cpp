#include <gtest/gtest.h>

#include "exceptions/exception_codes.h"
#include "frames/stack_services.h"
#include "support/fault_support.h"
#include "frames/frames.h"
#include "platform/memory_map.h"
#include "platform/os_services.h"
#include "platform/thread_info.h"
#include "startup/program_entry.h"
#include "support/catch.h"

namespace {

struct Seen {
  uint32_t used, available;
  char* sp;
  rt::PageState belowAfterProbe[16];
  bool zeroed;
} seen;

RT_PROCEDURE void Body() {
  RT_ENTER(frame, rt::kStandardMarker);
  char* lower = rt::CurrentThreadInfo().stackLower;
  char* upper = rt::CurrentThreadInfo().stackUpper;
  seen.sp = rt::CurrentStackPointer();
  seen.used = rt::StackUsed();
  seen.available = rt::StackAvailable();
  // Probing 20 KB below the stack pointer grows the stack through its guard
  // page, one page at a time.
  rt::ProbeStack(5 * 4096);
  for (int page = 0; page < 16; ++page) seen.belowAfterProbe[page] = rt::QueryPage(lower + page * 4096);
  (void)upper;
  // Compiled code zeroes what it has just allocated on the stack.
  auto* area = static_cast<volatile uint32_t*>(RT_ALLOCATE_STACK(256));
  for (int i = 0; i < 64; ++i) area[i] = 0xDEADBEEF;
  rt::ZeroStackArea(const_cast<uint32_t*>(area + 32));
  seen.zeroed = area[0] == 0 && area[31] == 0 && area[32] == 0xDEADBEEF && area[63] == 0xDEADBEEF;
  RT_LEAVE(frame);
}

TEST(StackServices, OnTheProgramStack) {
  static const char commandLine[] = "prog\0";
  const rt::ProgramImage image{Body};
  ASSERT_EQ(rt::ProgramEntry(image, commandLine), 0);
  EXPECT_GT(seen.used, 0x254u);
  EXPECT_LT(seen.used, 4096u);
  EXPECT_EQ(seen.used % 4, 0u);
  EXPECT_EQ(seen.available % 4, 0u);
  EXPECT_NEAR(static_cast<double>(seen.used + seen.available), 0x10000 - 4096, 64);
  // Four touches, 4 to 16 KB below the stack pointer in the top page: pages
  // 14 (the first guard) to 11 are committed now, 10 is the new guard; the
  // lowest page stays committed.
  for (int page = 11; page <= 15; ++page) EXPECT_EQ(seen.belowAfterProbe[page], rt::PageState::Committed) << page;
  EXPECT_EQ(seen.belowAfterProbe[10], rt::PageState::Guard);
  EXPECT_EQ(seen.belowAfterProbe[9], rt::PageState::Reserved);
  EXPECT_EQ(seen.belowAfterProbe[0], rt::PageState::Committed);
  EXPECT_TRUE(seen.zeroed);
}

// Touching stays inside the range: it ends just below a reserved page here,
// whose access would fault.
TEST(StackServices, TouchingStaysInsideTheRange) {
  constexpr uint32_t kPage = rt::kPageSize;
  void* base = nullptr;
  ASSERT_EQ(rt::DosAllocMem(&base, 4 * kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  char* committedEnd = static_cast<char*>(base) + 3 * kPage;
  ASSERT_EQ(rt::DosSetMem(committedEnd - 2 * kPage, 2 * kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);
  for (uint32_t size : {1u, kPage - 1, kPage, kPage + 1, 2 * kPage - 1, 2 * kPage}) {
    char* lowest = committedEnd - size;
    EXPECT_EQ(rt::TouchStackPages(lowest, size), lowest) << size;
  }
  EXPECT_EQ(rt::TouchStackPages(committedEnd, 0), committedEnd);
}

// A probe that runs into the line: the overflow is signalled in the probe's
// own frame, whose return address (the traceback's next position) is the
// place given, or else where the probing procedure called it.
FAULT_PROCEDURE_SECTION(ProbesPastTheLine)
IN_FAULT_SECTION(ProbesPastTheLine) RT_PROCEDURE void ProbesPastTheLine(rt::CodeAddress reportAt) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::ProbeStack(64 * 1024, reportAt);
  asm volatile("");  // keeps the probe from being the last call
  RT_LEAVE(frame);
}

int reportPlace;
struct ProbeSeen {
  test::Caught caught;
  rt::CodeAddress frameReturn;  // the return address of the record's frame
} probeSeen;

// Notes the record's frame while it is still on the stack, then takes it.
void NoteTheFrameAndTake(rt::DispatchContext* context) {
  const rt::ProcedureFrame* frame = context->record->frame;
  probeSeen.frameReturn = frame != nullptr ? frame->returnAddress : nullptr;
  test::TakeEverything(context);
}

rt::CodeAddress probeReportAt;
RT_PROCEDURE void ProbingBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  probeSeen.caught = test::Protect([] { ProbesPastTheLine(probeReportAt); }, NoteTheFrameAndTake);
  RT_LEAVE(frame);
}

TEST(StackServices, AnOverflowingProbeIsReportedOnTowardsTheGivenPlaceOrItsCaller) {
  for (rt::CodeAddress reportAt : {static_cast<rt::CodeAddress>(&reportPlace), rt::CodeAddress{nullptr}}) {
    probeReportAt = reportAt;
    probeSeen = {};
    const rt::ProgramImage image{ProbingBody};
    ASSERT_EQ(rt::ProgramEntry(image, "prog\0"), 0);
    ASSERT_TRUE(probeSeen.caught.taken);
    EXPECT_EQ(probeSeen.caught.code, rt::ExcepStackOverflow);
    if (reportAt != nullptr)
      EXPECT_EQ(probeSeen.frameReturn, reportAt);
    else
      EXPECT_TRUE(KzfRange_ProbesPastTheLine().Contains(probeSeen.frameReturn)) << probeSeen.frameReturn;
  }
}

}  // namespace
