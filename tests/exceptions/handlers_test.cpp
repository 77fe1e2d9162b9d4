/*
 * Raises exceptions under various handler lists and checks which handler takes them and what state
 * it then finds. Most tests call Raise inside test::Protect on the program stack; an outer Protect
 * catches whatever the inner records pass on. The dispatch routines either match the exception
 * against a list of codes or only note that they were called. Results travel through globals, so a
 * test that counts calls resets its counter first. The later tests follow the transfer itself: the
 * restored frame, the discarded stack range reported to the unwind hook, and a resignal from a
 * handler.
 */
#include <gtest/gtest.h>

#include "exceptions/handlers.h"
#include "exceptions/raise.h"
#include "exceptions/unwind_hook.h"
#include "strings/temp_stack.h"
#include "platform/thread_info.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

int dispatchCalls;
// Returns without matching a list, which declines the exception, so the search goes on to the next
// record.
void CountAndPass(rt::DispatchContext*) { ++dispatchCalls; }

// The list names one code but also takes its descendants: ExcepTotalWidth matches through
// ExcepFormat, while ExcepLanguage, the ancestor, does not.
void TakeFormatErrors(rt::DispatchContext* context) {
  static const uint8_t formats[] = {rt::ExcepFormat, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, formats);
}

// Either entry is enough. ExcepPointer is taken through its ancestor ExcepAccess and ExcepCASE by
// its own entry; ExcepGOTO matches neither.
void TakeAccessOrCase(rt::DispatchContext* context) {
  static const uint8_t codes[] = {rt::ExcepAccess, rt::ExcepCASE, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, codes);
}

RT_PROCEDURE void Raise(uint32_t code) {
  RT_ENTER(frame, rt::kStandardMarker);
  // Qualifier 7 and information 42 are marks that the tests look for in the record. The address
  // reported is the return address, a place in the procedure that called Raise.
  rt::RaiseAt(code, rt::QualifierWord(7, 0), 42, __builtin_return_address(0));
  RT_LEAVE(frame);
}

TEST(Handlers, ListCodeZeroTakesEverything) {
  test::OnProgramStack([] {
    // Zero comes last as an exception code of its own, apart from its meaning in a list. Level
    // must be 0 in each round, which shows that the previous exception was ended.
    for (uint32_t code : {3u, 15u, 39u, 61u, 66u, 0u}) {
      test::Caught c = test::Protect([&] { Raise(code); });
      EXPECT_TRUE(c.taken) << code;
      EXPECT_EQ(c.code, code);
      EXPECT_EQ(c.qualifier, 7);
      EXPECT_EQ(c.information, 42);
      EXPECT_EQ(c.level, 0);
    }
  });
}

TEST(Handlers, ListTakesDescendantsAndPassesOthersOutwards) {
  struct Case {
    uint32_t code;
    rt::DispatchCode dispatch;
    bool innerTakes;
  } cases[] = {
      {rt::ExcepTotalWidth, TakeFormatErrors, true}, {rt::ExcepStringIndex, TakeFormatErrors, false},
      {rt::ExcepFormat, TakeFormatErrors, true},     {rt::ExcepLanguage, TakeFormatErrors, false},
      {rt::ExcepPointer, TakeAccessOrCase, true},    {rt::ExcepCASE, TakeAccessOrCase, true},
      {rt::ExcepGOTO, TakeAccessOrCase, false},
  };
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      // Must start as false: when the inner handler passes the exception, control goes straight to
      // the outer one and the assignment below is skipped.
      bool innerTook = false;
      test::Caught outer = test::Protect([&] {
        test::Caught inner = test::Protect([&] { Raise(c.code); }, c.dispatch);
        innerTook = inner.taken;
      });
      EXPECT_EQ(innerTook, c.innerTakes) << c.code;
      // Exactly one of the two handlers takes the exception, so the outer result is the opposite
      // of the inner one.
      EXPECT_EQ(outer.taken, !c.innerTakes) << c.code;
    }
  });
}

// A frame of the runtime's own (marker 0) and a short frame (its own address
// in the marker slot) hold handler lists that the search must not use.
bool runtimeHandlerCalled;
void Mark(rt::DispatchContext*) { runtimeHandlerCalled = true; }

// Puts two unusable frames between Raise and the handler of the test, both pointing to the same
// decoy record. If the search used either list, Mark would set the flag.
[[gnu::noinline]] void RuntimeFramesAround(uint32_t code) {
  RT_ENTER_RUNTIME(runtimeFrame, __builtin_return_address(0));
  rt::HandlerRecord decoy{rt::kEmptyHandlerList, Mark, {}, nullptr, nullptr};
  runtimeFrame.handlerList = &decoy;
  rt::ProcedureFrame shortFrame{};
  shortFrame.link = rt::currentFrame;
  // The handler flag is set too, so the frame claims to have a list and only the address in its
  // marker tells the search to skip it.
  shortFrame.marker = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&shortFrame)) | rt::kMarkerHasHandlers;
  shortFrame.handlerList = &decoy;
  shortFrame.machineFrame = __builtin_frame_address(0);
  // Made current by hand, so that the frame of Raise links to it. The line after the call takes it
  // out again and is reached only if Raise returns.
  rt::currentFrame = &shortFrame;
  Raise(code);
  rt::currentFrame = shortFrame.link;
  RT_LEAVE(runtimeFrame);
}

TEST(Handlers, SearchSkipsRuntimeAndShortFrames) {
  test::OnProgramStack([] {
    runtimeHandlerCalled = false;
    test::Caught c = test::Protect([] { RuntimeFramesAround(rt::ExcepUser); });
    EXPECT_TRUE(c.taken);
    EXPECT_FALSE(runtimeHandlerCalled);
  });
}

// A compiled frame with a list of `count` records that pass every exception.
RT_PROCEDURE void FrameWithList(int count) {
  RT_ENTER(frame, rt::kStandardMarker);
  // Room for 24 records, the largest count in the test's table; a larger case needs a larger
  // array.
  rt::HandlerRecord records[24];
  for (int i = 0; i < count; ++i) rt::LinkHandler(&frame, &records[i], CountAndPass);
  Raise(rt::ExcepUser);
  RT_LEAVE(frame);
}

TEST(Handlers, ListOfMoreThanTwentyRecordsIsPassedOver) {
  struct Case {
    int records;
    int calls;
  } cases[] = {{1, 1}, {20, 20}, {21, 0}, {24, 0}};
  // The limit applies to the list as a whole: 20 records give 20 calls, but 21 give none at all,
  // rather than the first 20. The outer handler takes the exception in either case.
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      dispatchCalls = 0;
      test::Caught outer = test::Protect([&] { FrameWithList(c.records); });
      EXPECT_TRUE(outer.taken);
      EXPECT_EQ(dispatchCalls, c.calls) << c.records;
    }
  });
}

// Static storage, so its address cannot lie within the stack of a frame.
rt::HandlerRecord outsideRecord{rt::kEmptyHandlerList, CountAndPass, {}, nullptr, nullptr};

RT_PROCEDURE void FrameWithForeignRecord() {
  RT_ENTER(frame, rt::kStandardMarker);
  frame.handlerList = &outsideRecord;  // not in this frame's part of the stack
  Raise(rt::ExcepUser);
  RT_LEAVE(frame);
}

TEST(Handlers, ListWithARecordOutsideTheFrameIsPassedOver) {
  test::OnProgramStack([] {
    dispatchCalls = 0;
    EXPECT_TRUE(test::Protect([] { FrameWithForeignRecord(); }).taken);
    EXPECT_EQ(dispatchCalls, 0);
  });
}

void* unwoundLowest;
uint32_t unwoundLength;
void RecordUnwind(const void* lowest, const void* highest) {
  unwoundLength = static_cast<uint32_t>(static_cast<const char*>(highest) - static_cast<const char*>(lowest));
  unwoundLowest = const_cast<void*>(lowest);
}

char* innerLocal;
void* innerMachineFrame;
RT_PROCEDURE void InnerWithLocal(rt::TempMark* tempAtRaise) {
  RT_ENTER(frame, rt::kStandardMarker);
  // Volatile and with its address taken, so it really occupies a place in this procedure's part of
  // the stack.
  volatile char local = 0;
  innerLocal = const_cast<char*>(&local);
  innerMachineFrame = frame.machineFrame;
  rt::ReserveTempBytes(64, nullptr);  // a temporary that the transfer discards
  *tempAtRaise = rt::RecordTempPosition();
  Raise(rt::ExcepUser);
  RT_LEAVE(frame);
}

TEST(Handlers, TransferRestoresTheHandlerFrameAndReportsTheDiscardedStack) {
  test::OnProgramStack([] {
    // The hook slot is shared by the whole program, so its previous entry is put back at the end.
    rt::UnwindHook kept = rt::InstalledUnwindHook(rt::UnwindHookUser::FileRecords);
    rt::SetUnwindHook(rt::UnwindHookUser::FileRecords, RecordUnwind);
    rt::ProcedureFrame* handlerFrame = nullptr;
    rt::TempMark tempAtRaise = nullptr;
    rt::TempMark tempBefore = rt::RecordTempPosition();
    int32_t nestingBefore = rt::CurrentThreadBlock()->nesting;
    test::Caught c = test::Protect([&] { InnerWithLocal(&tempAtRaise); }, test::TakeEverything, &handlerFrame);
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.frameInBody, handlerFrame);
    EXPECT_EQ(c.nestingInBody, nestingBefore + 1);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, nestingBefore);
    // Shows that the 64 reserved bytes had moved the position; otherwise the next check could hold
    // with nothing discarded.
    EXPECT_NE(tempAtRaise, c.tempInBody);
    EXPECT_EQ(c.tempInBody, tempBefore);
    // The discarded range holds the inner procedure's locals and ends where
    // the handler's frame called it.
    auto* lowest = static_cast<char*>(unwoundLowest);
    // The stack grows downwards, so a range that covers the inner procedure starts below its
    // local.
    EXPECT_LT(lowest, innerLocal);
    EXPECT_EQ(lowest + unwoundLength, rt::CallerStackLevel(innerMachineFrame));
    EXPECT_LE(lowest + unwoundLength, static_cast<char*>(handlerFrame->machineFrame));
    rt::SetUnwindHook(rt::UnwindHookUser::FileRecords, kept);
  });
}

RT_PROCEDURE void ResignalInHandler() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  // False when the handler is linked, so control falls through to the raise below; the transfer
  // then arrives here a second time with true.
  if (RT_PUSH_HANDLER(frame, handler, test::TakeEverything)) {
    // Ends the exception first, so that the resignal starts outside this handler and goes to the
    // outer one.
    rt::EndHandler();
    rt::ResignalFatal();
  }
  Raise(rt::ExcepCASE);
  RT_LEAVE(frame);
}

TEST(Handlers, ResignalFatalGoesToTheOuterHandlersWithSeverityTwo) {
  test::OnProgramStack([] {
    test::Caught c = test::Protect([] { ResignalInHandler(); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepCASE);
    EXPECT_EQ(c.severity, 2);
    // The resignalled exception keeps its code but names no faulting frame.
    EXPECT_EQ(c.frame, nullptr);
  });
}

}  // namespace
