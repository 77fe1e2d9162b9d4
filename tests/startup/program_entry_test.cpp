/*
 * Runs small program bodies through rt::ProgramEntry and checks what start-up built around them:
 * the program's own stack, the runtime stack below it, the thread block, the argument table and
 * the exit code. ObservingBody copies its findings into the global seen, which the tests read once
 * ProgramEntry has returned. Other tests make a chosen service call fail during set-up, leave a
 * body through Halt, or start helper programs and compare their exit code and output.
 */
#include <gtest/gtest.h>

#include <string>

#include "exceptions/thread_block.h"
#include "frames/floating_point.h"
#include "frames/frames.h"
#include "platform/failure_seam.h"
#include "platform/machine.h"
#include "platform/memory_map.h"
#include "platform/runtime_stack.h"
#include "platform/stack_geometry.h"
#include "platform/thread_info.h"
#include "startup/argument_table.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "support/probe.h"
#include "support/process.h"
#include "platform/machine.h"

namespace {

// Filled by ObservingBody while it runs and read by the tests afterwards. pages counts from the
// lower end, so pages[0] is the lowest page of the stack and pages[15] the top one.
struct Observed {
  bool ran = false;
  char* lower = nullptr;
  char* upper = nullptr;
  char* stackPointer = nullptr;
  rt::ProcedureFrame* mainFrame = nullptr;
  rt::ProcedureFrame outermost{};
  uint32_t signature[2] = {};
  bool registered = false;
  rt::PageState pages[16]{};
} seen;

RT_PROCEDURE void ObservingBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  seen.ran = true;
  seen.lower = rt::CurrentThreadInfo().stackLower;
  seen.upper = rt::CurrentThreadInfo().stackUpper;
  seen.stackPointer = rt::CurrentStackPointer();
  seen.mainFrame = &frame;
  // Copied whole, because the outermost frame lies on the program stack and has ended by the time
  // a test looks at it.
  seen.outermost = *frame.link;
  rt::ThreadBlock* block = rt::CurrentThreadBlock();
  seen.signature[0] = block->signature[0];
  seen.signature[1] = block->signature[1];
  seen.registered = rt::CurrentThreadInfo().registrations == &block->registration;
  for (int page = 0; page < 16; ++page) seen.pages[page] = rt::QueryPage(seen.lower + page * 4096);
  RT_LEAVE(frame);
}

const rt::ProgramImage observingImage{ObservingBody};

TEST(ProgramEntry, RunsTheBodyOnItsOwnStack) {
  static const char commandLine[] = "prog\0one 'two words'";
  ASSERT_EQ(rt::ProgramEntry(observingImage, commandLine), 0);
  ASSERT_TRUE(seen.ran);
  EXPECT_EQ(seen.upper - seen.lower, 0x10000);
  // The top of the stack has to hold a ThreadBlock and 8 bytes more, so the body must be running
  // below both.
  EXPECT_LT(seen.stackPointer, seen.upper - sizeof(rt::ThreadBlock) - 8);
  EXPECT_GT(seen.stackPointer, seen.lower);
  EXPECT_EQ(seen.outermost.link, nullptr);
  EXPECT_EQ(seen.outermost.marker, 0u);
  EXPECT_EQ(seen.signature[0], 0x4B5A5453u);
  EXPECT_EQ(seen.signature[1], 0x44617461u);
  EXPECT_TRUE(seen.registered);
  // From the top down: committed pages, one guard page, reserved pages; the
  // lowest page is committed.
  EXPECT_EQ(seen.pages[15], rt::PageState::Committed);
  EXPECT_EQ(seen.pages[0], rt::PageState::Committed);
  // Walks down over the committed pages to the first other one. With three committed at the top,
  // page stops at 12, pages 11 to 1 must be reserved, and page 0 is left out because it was found
  // committed above.
  int page = 15;
  while (page > 0 && seen.pages[page] == rt::PageState::Committed) --page;
  EXPECT_EQ(seen.pages[page], rt::PageState::Guard) << page;
  EXPECT_GE(page, 8);  // start-up used a few pages at most
  for (--page; page > 0; --page) EXPECT_EQ(seen.pages[page], rt::PageState::Reserved) << page;
}

TEST(ProgramEntry, SplitsTheCommandLine) {
  static const char commandLine[] = "prog\0one 'two words'";
  rt::ProgramEntry(observingImage, commandLine);
  EXPECT_EQ(std::string(rt::argumentTable.entries[0].start, rt::argumentTable.entries[0].length), "prog");
  // argumentText points into the caller's buffer: four letters and the NUL put it at offset 5. The
  // count includes the name, so prog, one and two words make 3, and the quotes are left out of the
  // entry.
  EXPECT_EQ(rt::argumentTable.argumentText, commandLine + 5);
  ASSERT_EQ(rt::argumentTable.argumentCount, 3);
  EXPECT_EQ(std::string(rt::argumentTable.entries[2].start, rt::argumentTable.entries[2].length), "two words");
}

TEST(ProgramEntry, NoArgumentsLeavesOnlyTheName) {
  // The literal's own NUL follows the written one, so the argument text is empty; it is recorded
  // as a null pointer, not as a pointer to an empty string.
  static const char commandLine[] = "prog\0";
  rt::ProgramEntry(observingImage, commandLine);
  EXPECT_EQ(rt::argumentTable.argumentCount, 1);
  EXPECT_EQ(rt::argumentTable.argumentText, nullptr);
}

TEST(ProgramEntry, LongProgramNameIsRecordedWith255) {
  std::string text(300, 'p');
  text += '\0';
  text += "arg";
  text += '\0';
  // Only the recorded length is cut to 255. The arguments are still found behind all 300
  // characters, otherwise entry 1 would begin with the rest of the name.
  rt::ProgramEntry(observingImage, text.data());
  EXPECT_EQ(rt::argumentTable.entries[0].length, 255);
  ASSERT_EQ(rt::argumentTable.argumentCount, 2);
  EXPECT_EQ(std::string(rt::argumentTable.entries[1].start, 3), "arg");
}

// One failing step: skip is the number of calls to the service that succeed before the refused
// one. With Commit and skip 2, the first two commits pass and the third fails.
struct Refusal {
  const char* name;
  rt::Service service;
  uint32_t skip;
  bool runtimeStackFirst;  // the thread has its runtime stack before start-up
};

class RefusedStackTest : public testing::TestWithParam<Refusal> {};

// Every refusal while setting up the stacks ends the program with the
// service's code before anything else runs.  The steps from the lower end:
// the runtime stack's reserve, its line, its signalling pages with the
// program stack's lowest page, the guard page, the top pages.
TEST_P(RefusedStackTest, ReturnsTheServiceCodeAndRunsNothing) {
  const Refusal& r = GetParam();
  if (r.runtimeStackFirst) {
    // With the runtime stack already there, start-up makes two commits fewer: the guard page moves
    // from skip 3 to skip 1.
    ASSERT_EQ(rt::ReserveRuntimeStack(), rt::NO_ERROR);
  }
  // Armed after the separate reservation, whose own service calls would otherwise use up the
  // skips.
  rt::FailServiceCall(r.service, r.skip, 1234);
  seen.ran = false;
  static const char commandLine[] = "prog\0";
  EXPECT_EQ(rt::ProgramEntry(observingImage, commandLine), 1234);
  EXPECT_FALSE(seen.ran);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RefusedStackTest,
    testing::Values(Refusal{"Reservation", rt::Service::Reserve, 0, false},
                    Refusal{"RuntimeStackReserve", rt::Service::Commit, 0, false},
                    Refusal{"RuntimeStackLine", rt::Service::Commit, 1, false},
                    Refusal{"SignallingPagesAndLowestPage", rt::Service::Commit, 2, false},
                    Refusal{"GuardPage", rt::Service::Commit, 3, false},
                    Refusal{"TopPage", rt::Service::Commit, 4, false},
                    Refusal{"ProgramStackAlone", rt::Service::Reserve, 0, true},
                    Refusal{"LowestPageAlone", rt::Service::Commit, 0, true},
                    Refusal{"GuardPageAlone", rt::Service::Commit, 1, true},
                    Refusal{"TopPageAlone", rt::Service::Commit, 2, true}),
    [](const testing::TestParamInfo<Refusal>& info) { return info.param.name; });

// Start-up reserves the runtime stack right below the program's own stack,
// in one region, laid out as the runtime stack reserved alone is.
TEST(ProgramEntry, BuildsTheRuntimeStackBelowTheProgramStack) {
  static const char commandLine[] = "prog\0";
  ASSERT_EQ(rt::ProgramEntry(observingImage, commandLine), 0);
  rt::RuntimeStack runtime;
  ASSERT_TRUE(rt::CurrentRuntimeStack(&runtime));
  EXPECT_EQ(runtime.upper, seen.lower);
  // Half-open spans that cover the runtime stack from its lower end without a gap: reserved pages,
  // the committed reserve up to the line, one guard page at the line, then committed pages up to
  // the program stack.
  struct Span {
    char* from;
    char* to;
    rt::PageState state;
  } spans[] = {{runtime.lower, runtime.reserveBottom, rt::PageState::Reserved},
               {runtime.reserveBottom, runtime.line, rt::PageState::Committed},
               {runtime.line, runtime.line + rt::kPageSize, rt::PageState::Guard},
               {runtime.line + rt::kPageSize, runtime.upper, rt::PageState::Committed}};
  for (const Span& span : spans)
    for (char* page = span.from; page < span.to; page += rt::kPageSize)
      EXPECT_EQ(rt::QueryPage(page), span.state) << (page - runtime.lower) / rt::kPageSize;
  EXPECT_EQ(runtime.upper - runtime.lower, rt::kRuntimeStackPages * rt::kPageSize);
}

TEST(RefusedStack, ProcessEndsWithTheCodeAndWritesNothing) {
  for (const char* service : {"reserve", "commit"}) {
    const char* skip = service[0] == 'r' ? "0" : "2";
    test::ProcessResult r = test::RunProcess({test::BinPath("refused_stack"), service, skip, "87"});
    EXPECT_EQ(r.exitCode, 87) << service;
    EXPECT_EQ(r.output, "") << service;
    EXPECT_EQ(r.error, "") << service;
  }
}

TEST(Halt, FromDepthEndsTheProcessWithItsCode) {
  // The system keeps only the low 8 bits of an exit code: -1 becomes 255 and 300 becomes 300 - 256
  // = 44.
  struct Case {
    const char* code;
    const char* depth;
    int status;
  } cases[] = {{"7", "5", 7}, {"0", "1", 0}, {"-1", "3", 255}, {"300", "2", 44}};
  for (const Case& c : cases) {
    test::ProcessResult r = test::RunProbe({"halt", c.code, c.depth});
    EXPECT_EQ(r.exitCode, c.status) << c.code;
    EXPECT_EQ(r.error, "");
  }
}

// Counts arrivals at the statement behind Halt, not runs of exit procedures; it stays 0 as long as
// Halt does not return.
int exitProcedureRuns;
RT_PROCEDURE void HaltingBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::Halt(9);
  ++exitProcedureRuns;  // never reached
  RT_LEAVE(frame);
}

TEST(Halt, ReturnsThroughProgramEntry) {
  static const char commandLine[] = "prog\0";
  const rt::ProgramImage image{HaltingBody};
  // Halt does not end the process here: it leaves HaltingBody, and its code comes back as the
  // result of ProgramEntry.
  EXPECT_EQ(rt::ProgramEntry(image, commandLine), 9);
  EXPECT_EQ(exitProcedureRuns, 0);
  EXPECT_EQ(rt::ExitCode, 9);
}

// Not reset by either test below, so both count from zero: 0 after a Halt, 1 after a body that
// returns.
int exitProcedureCalls;
void CountExit() { ++exitProcedureCalls; }
RT_PROCEDURE void RegisterThenHalt() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::RegisterExitProcedure(CountExit);
  rt::Halt(3);
  RT_LEAVE(frame);
}
RT_PROCEDURE void RegisterThenReturn() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::RegisterExitProcedure(CountExit);
  RT_LEAVE(frame);
}

TEST(Halt, ExitProceduresDoNotRun) {
  static const char commandLine[] = "prog\0";
  EXPECT_EQ(rt::ProgramEntry(rt::ProgramImage{RegisterThenHalt}, commandLine), 3);
  EXPECT_EQ(exitProcedureCalls, 0);
}

TEST(ProgramEntry, ExitProceduresRunAfterTheMainBody) {
  static const char commandLine[] = "prog\0";
  EXPECT_EQ(rt::ProgramEntry(rt::ProgramImage{RegisterThenReturn}, commandLine), 0);
  EXPECT_EQ(exitProcedureCalls, 1);
}

TEST(Probe, HaltCompletesThePartialLine) {
  test::ProcessResult r = test::RunProbe({"halt", "7", "5"});
  EXPECT_EQ(r.exitCode, 7);
  EXPECT_EQ(r.output, "partial\r\n");
}

TEST(Probe, IntWritesEachValueInTheField) {
  // 6 is the field width. -2147483648 has 11 characters and is written in full rather than cut.
  test::ProcessResult r = test::RunProbe({"int", "6", "0", "-5", "100", "-2147483648"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "[     0]\r\n[    -5]\r\n[   100]\r\n[-2147483648]\r\n");
}

// What is not a 32-bit number is an error line, never a silent 0 or a
// wrapped value; the values around it are still written.
TEST(Probe, IntRefusesWhatIsNotANumber) {
  // 2147483648 and -2147483649 lie one outside the range, and 18446744073709551621 is 2^64 + 5,
  // which would come out as 5 if it wrapped at 64 bits.
  for (const char* bad : {"abc", "12a", "-", "", "2147483648", "-2147483649", "99999999999999999999",
                          "18446744073709551621"}) {
    test::ProcessResult r = test::RunProbe({"int", "3", "1", bad, "2"});
    EXPECT_EQ(r.exitCode, 2) << bad;
    EXPECT_EQ(r.output, std::string("[  1]\r\nerror: not a 32-bit number: ") + bad + "\r\n[  2]\r\n") << bad;
  }
  // A bad width stops the command before any value is written, unlike a bad value.
  test::ProcessResult r = test::RunProbe({"int", "wide", "1"});
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output, "error: not a 32-bit number: wide\r\n");
}

TEST(Probe, SplitPrintsTheEntries) {
  // Runs of blanks separate the arguments and are dropped. The count of 3 includes entry 0, which
  // is not printed; each line gives index, length and text.
  test::ProcessResult r = test::RunProbe({"split", "  a  b "});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.output, "count 3\r\n1 1 [a]\r\n2 1 [b]\r\n");
}

TEST(Probe, SplitKeepsFifteenthEntry) {
  test::ProcessResult r = test::RunProbe({"split", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"});
  EXPECT_NE(r.output.find("count 16\r\n"), std::string::npos);
  // The sixteenth argument has no entry of its own: entry 15 takes the rest of the text, 5
  // characters.
  EXPECT_NE(r.output.find("15 5 [15 16]\r\n"), std::string::npos);
}

uint16_t ControlWord() { return rt::StoreFloatingPointControl(); }

TEST(InitFloatingPoint, LoadsTheControlWordOnce) {
  rt::InitFloatingPoint();
  EXPECT_EQ(ControlWord(), 0x0372);
  EXPECT_EQ(rt::savedControlWord, 0x0372);
  // A different word is loaded in between, so that a second load of 0x0372 would show.
  rt::LoadFloatingPointControl(0x037F);
  rt::InitFloatingPoint();  // a second call changes nothing
  EXPECT_EQ(ControlWord(), 0x037F);
  EXPECT_EQ(rt::savedControlWord, 0x0372);
}

}  // namespace

namespace {

// Halt from deep below a procedure whose frame holds an open file variable:
// the file is flushed and closed from its own record (with the line end of
// its unfinished line) before the stack is given up, and the code is Halt's.
TEST(HaltDeep, ClosesFilesInActiveFramesWhileTheirMemoryIsTheirs) {
  // Halt ends the process, so each kind of output gets its own run, and both must give the same
  // bytes.
  for (test::Output where : {test::Output::Pipe, test::Output::File}) {
    test::ProcessOptions options;
    options.standardOutput = where;
    test::ProcessResult r = test::RunProcess({test::BinPath("halt_deep")}, options);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.exitCode, 4);
    EXPECT_EQ(r.error, "");
    // The newest file first: the local one, then the standard output.
    EXPECT_EQ(r.output, "first line of the local file\r\nsecond line of the local file\r\nunfinished \r\n"
                        "standard output\r\n");
  }
}

}  // namespace
