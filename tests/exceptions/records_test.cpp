/*
 * Checks how exception records are filled and which errors the raising entries report. The first
 * tests build records directly, without a handler, and look at the fields and at the thread's
 * nesting count. The others call a raising entry inside test::Protect and compare what the handler
 * caught. One case runs in a child process, because an exception that nobody handles ends the
 * program.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "exceptions/raise.h"
#include "frames/frames.h"
#include "support/fault_support.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

TEST(ExceptionRecords, FirstNestedAndTermination) {
  test::OnProgramStack([] {
    rt::ThreadBlock* block = rt::CurrentThreadBlock();
    int marker;
    // The fourth argument packs two values: 0x0105 has qualifier 5 in its low byte and severity 1
    // above it.
    rt::ExceptionRecord* first = rt::NewExceptionRecord(39, &marker, nullptr, 0x0105, -3);
    EXPECT_EQ(first, &block->records[0]);
    EXPECT_EQ(first->level, 0);
    EXPECT_EQ(first->code, 39);
    EXPECT_EQ(first->qualifier, 5);
    EXPECT_EQ(first->severity, 1);
    EXPECT_EQ(first->information, -3);
    EXPECT_EQ(first->address, &marker);
    // The first exception is still active, so this one is nested and gets the second record.
    rt::ExceptionRecord* nested = rt::NewExceptionRecord(0x115, nullptr, nullptr, 0x0024, 0);
    EXPECT_EQ(nested, &block->records[1]);
    EXPECT_EQ(nested->level, 1);
    EXPECT_EQ(nested->code, 0x15);  // the low byte of the code
    EXPECT_EQ(nested->severity, 0);
    // With two already active, the requested code 15 is replaced by ExcepTermination with severity
    // 3. It overwrites the second record, so nested and third now point to the same one; the
    // information 9 is kept.
    rt::ExceptionRecord* third = rt::NewExceptionRecord(15, nullptr, nullptr, 0x0000, 9);
    EXPECT_EQ(third, &block->records[1]);
    EXPECT_EQ(third->code, rt::ExcepTermination);
    EXPECT_EQ(third->qualifier, 0);
    EXPECT_EQ(third->level, 1);
    EXPECT_EQ(third->severity, 3);
    EXPECT_EQ(third->information, 9);
    // Nesting counts all three exceptions, although only two records are in use.
    EXPECT_EQ(block->nesting, 3);
    EXPECT_EQ(block->records[0].code, 39);  // the first record is untouched
  });
}

TEST(ExceptionRecords, TextKeepsAtMost255Characters) {
  test::OnProgramStack([] {
    rt::ExceptionRecord* r = rt::NewExceptionRecord(3, nullptr, nullptr, 0, 0);
    std::string text(300, 'x');
    // Index 254 is the 255th character, the last one kept. It lands in text[255], because text[0]
    // holds the length.
    text[254] = 'L';
    rt::SetExceptionText(300, text.data(), r);
    EXPECT_EQ(r->text[0], 255);
    EXPECT_EQ(r->text[255], 'L');
    rt::SetExceptionText(2, "ab", r);
    EXPECT_EQ(r->text[0], 2);
    EXPECT_EQ(rt::NewExceptionRecord(3, nullptr, nullptr, 0, 0)->text[0], 0);  // a new record starts empty
  });
}

TEST(Raise, CheckStringIndex) {
  struct Case {
    int32_t index, bound;
    // Valid indexes run from 1 to the bound, both included, so with a bound of 0 even index 1
    // raises.
    bool raises;
  } cases[] = {{1, 1, false}, {0, 5, true}, {6, 5, true}, {5, 5, false}, {-7, 3, true}, {1, 0, true}};
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      test::Caught caught = test::Protect([&] { rt::CheckStringIndex(c.index, c.bound); });
      EXPECT_EQ(caught.taken, c.raises) << c.index << " " << c.bound;
      if (!caught.taken) continue;
      EXPECT_EQ(caught.code, rt::ExcepStringIndex);
      EXPECT_EQ(caught.information, c.index);
      EXPECT_EQ(caught.severity, 0);
    }
  });
}

RT_PROCEDURE void OverflowIn(uint32_t marker, uint8_t qualifier) {
  RT_ENTER(frame, marker);
  // The marker of the current frame decides: without the overflow check flag the call returns and
  // nothing is raised.
  rt::RaiseStringOverflow(qualifier);
  RT_LEAVE(frame);
}

TEST(Raise, StringOverflowOnlyWithTheCheckOn) {
  test::OnProgramStack([] {
    EXPECT_FALSE(test::Protect([] { OverflowIn(rt::kStandardMarker, 0); }).taken);
    test::Caught c = test::Protect([] { OverflowIn(rt::kStandardMarker | rt::kMarkerStringOverflowCheck, 5); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepStringOverflow);
    EXPECT_EQ(c.qualifier, rt::ExcepValueParameter);
  });
}

// A runtime entry that raises at its compiled caller.
[[gnu::noinline]] void RuntimeEntryThatRaises() {
  // Passes its own machine frame, from which the runtime finds the compiled caller to report.
  rt::RaiseAtCaller(rt::ExcepOSFailure, rt::QualifierWord(0, 0), 0, __builtin_frame_address(0));
  asm volatile("");  // keeps the raise from becoming a tail call
}

FAULT_PROCEDURE_SECTION(CallsARaisingEntry)
IN_FAULT_SECTION(CallsARaisingEntry) RT_PROCEDURE void CallsARaisingEntry(rt::ProcedureFrame** frameOut) {
  RT_ENTER(frame, rt::kStandardMarker);
  *frameOut = &frame;
  RuntimeEntryThatRaises();
  // Leaves something to do after the call, so the return address stays inside this procedure's
  // range.
  asm volatile("");
  RT_LEAVE(frame);
}

TEST(Raise, AtCallerReportsTheCompiledCallerAndItsFrame) {
  test::OnProgramStack([] {
    rt::ProcedureFrame* frame = nullptr;
    test::Caught c = test::Protect([&] { CallsARaisingEntry(&frame); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.frame, frame);
    EXPECT_TRUE(KzfRange_CallsARaisingEntry().Contains(c.address));
  });
}

TEST(Raise, WithoutAnInstalledReportAnUnhandledExceptionEndsTheProgram) {
  // The statement runs in a child process, so removing the report does not affect other tests. The
  // empty pattern accepts any error output.
  EXPECT_EXIT(test::OnProgramStack([] {
                rt::SetUnhandledReport(nullptr);
                rt::RaiseAt(rt::ExcepUser, rt::QualifierWord(0, 0), 0, nullptr);
              }),
              ::testing::ExitedWithCode(255), "");
}

TEST(Raise, CaseErrorAndUserException) {
  test::OnProgramStack([] {
    // Only its address is used, as a place that the test can recognize.
    int place;
    test::Caught c = test::Protect([&] { rt::RaiseCaseError(-12, &place); });
    EXPECT_EQ(c.code, rt::ExcepCASE);
    EXPECT_EQ(c.information, -12);
    EXPECT_EQ(c.address, &place);
    // A counted string: the first byte gives the length, 5, and no terminating zero follows.
    static const uint8_t message[] = {5, 'o', 'o', 'p', 's', '!'};
    c = test::Protect([] { rt::RaiseUserException(message, 77); });
    EXPECT_EQ(c.code, rt::ExcepUser);
    EXPECT_EQ(c.text, "oops!");
    EXPECT_EQ(c.information, 77);
    static const uint8_t empty[] = {0};
    c = test::Protect([] { rt::RaiseUserException(empty, 0); });
    EXPECT_EQ(c.text, "");
    // No message at all: the same, without reading one.
    c = test::Protect([] { rt::RaiseUserException(nullptr, 5); });
    EXPECT_EQ(c.code, rt::ExcepUser);
    EXPECT_EQ(c.text, "");
    EXPECT_EQ(c.information, 5);
  });
}

}  // namespace
