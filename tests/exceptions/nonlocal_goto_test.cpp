/*
 * Jumps from nested procedures to a label in an outer frame and checks what the jump restores and
 * what it reports. RT_MARK_LABEL is passed twice: false when the label is set, which leads to the
 * jump, and true on arrival. Globals carry what the discarded procedures and the unwind hook saw
 * back to the test. Further cases jump out of a handler body, to a frame that is not active, and
 * to the main program's frame by its special value.
 */
#include <gtest/gtest.h>

#include "exceptions/nonlocal_goto.h"
#include "exceptions/raise.h"
#include "exceptions/unwind_hook.h"
#include "strings/temp_stack.h"
#include "platform/thread_info.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

uint32_t unwoundLength;
char* unwoundLowest;
char* hookFrame;
void RecordUnwind(const void* lowest, const void* highest) {
  unwoundLength = static_cast<uint32_t>(static_cast<const char*>(highest) - static_cast<const char*>(lowest));
  unwoundLowest = const_cast<char*>(static_cast<const char*>(lowest));
  // The hook's own frame gives a lower bound for the range, since the hook runs below the stack
  // pointer of the transfer.
  hookFrame = static_cast<char*>(__builtin_frame_address(0));
}

char* deepLocal;
void* outermostDeepFrame;  // the machine frame of the outermost Deep
bool arrivedInOwnFrame;
rt::ProcedureFrame* linkAtLabel;

RT_PROCEDURE void Deep(int depth, rt::ProcedureFrame* target, const rt::JumpLabel* label) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char local = 1;
  // Only the first activation finds null here, so the deeper ones leave its value alone. A test
  // that reads it has to clear it first.
  if (outermostDeepFrame == nullptr) outermostDeepFrame = frame.machineFrame;
  if (depth > 0) Deep(depth - 1, target, label);
  // A depth of 3 makes four activations, and only the innermost jumps. The outer ones are
  // discarded without running their RT_LEAVE.
  if (depth == 0) {
    deepLocal = const_cast<char*>(&local);
    rt::ReserveTempBytes(32, nullptr);
    rt::NonLocalGoto(target, label);
  }
  RT_LEAVE(frame);
}

RT_PROCEDURE int WithLabel(int depth) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::JumpLabel label;
  int arrived = 0;
  if (RT_MARK_LABEL(label)) {
    // Tests that the jump made this frame current again, although the discarded procedures never
    // unlinked theirs.
    arrivedInOwnFrame = rt::currentFrame == &frame;
    linkAtLabel = rt::currentFrame->link;
    arrived = 1;
  } else {
    Deep(depth, &frame, &label);
  }
  RT_LEAVE(frame);
  return arrived;
}

TEST(NonLocalGoto, HandsTheDiscardedRangeToTheHook) {
  test::OnProgramStack([] {
    rt::UnwindHook kept = rt::InstalledUnwindHook(rt::UnwindHookUser::FileRecords);
    rt::SetUnwindHook(rt::UnwindHookUser::FileRecords, RecordUnwind);
    outermostDeepFrame = nullptr;
    rt::TempMark before = rt::RecordTempPosition();
    ASSERT_EQ(WithLabel(3), 1);
    // The 32 bytes that the innermost Deep reserved are gone again.
    EXPECT_EQ(rt::RecordTempPosition(), before);
    // From the stack pointer of the transfer (only the calls of the hooks lie
    // below it) to where the label's frame called the outermost Deep.
    EXPECT_GE(unwoundLowest, rt::CallerStackLevel(hookFrame));
    EXPECT_LT(unwoundLowest, deepLocal);
    EXPECT_EQ(unwoundLowest + unwoundLength, rt::CallerStackLevel(outermostDeepFrame));
    EXPECT_TRUE(arrivedInOwnFrame);
    // WithLabel is called straight from the test body, so its link must be the outermost frame of
    // the test stack.
    EXPECT_EQ(linkAtLabel, test::TestOutermostFrame());
    EXPECT_EQ(rt::currentFrame, test::TestOutermostFrame());
    rt::SetUnwindHook(rt::UnwindHookUser::FileRecords, kept);
  });
}

// A jump out of a handler body ends the exception that the body handles.
rt::JumpLabel outsideLabel;
int32_t nestingInBody;
RT_PROCEDURE void JumpFromHandlerBody(rt::ProcedureFrame* target) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, test::TakeEverything)) {
    nestingInBody = rt::CurrentThreadBlock()->nesting;
    // Leaves the body without EndHandler, so the jump itself has to lower the nesting count.
    rt::NonLocalGoto(target, &outsideLabel);
  }
  rt::RaiseAt(rt::ExcepUser, rt::QualifierWord(rt::ExcepNoQualifier, 0), 0, __builtin_return_address(0));
  RT_LEAVE(frame);
}

RT_PROCEDURE int LabelOutsideTheHandler() {
  RT_ENTER(frame, rt::kStandardMarker);
  int arrived = 0;
  if (RT_MARK_LABEL(outsideLabel))
    arrived = 1;
  else
    JumpFromHandlerBody(&frame);
  RT_LEAVE(frame);
  return arrived;
}

TEST(NonLocalGoto, RestoresTheNestingCountOfTheLabel) {
  test::OnProgramStack([] {
    int32_t before = rt::CurrentThreadBlock()->nesting;
    ASSERT_EQ(LabelOutsideTheHandler(), 1);
    EXPECT_EQ(nestingInBody, before + 1);
    EXPECT_EQ(rt::CurrentThreadBlock()->nesting, before);
  });
}

RT_PROCEDURE void GoToGoneFrame() {
  RT_ENTER(frame, rt::kStandardMarker);
  // A zeroed frame that was never linked into the chain, so the search for the target cannot find
  // it and the jump becomes an exception.
  rt::ProcedureFrame gone{};
  rt::JumpLabel label{};
  rt::NonLocalGoto(&gone, &label);
  RT_LEAVE(frame);
}

TEST(NonLocalGoto, TargetThatIsGoneRaisesGOTOWithSeverityOne) {
  test::OnProgramStack([] {
    test::Caught c = test::Protect([] { GoToGoneFrame(); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepGOTO);
    EXPECT_EQ(c.severity, 1);
  });
}

rt::JumpLabel mainLabel;
RT_PROCEDURE void MainLike() {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile int arrived = 0;
  if (RT_MARK_LABEL(mainLabel))
    arrived = 1;
  else
    Deep(2, rt::kMainProgramFrame, &mainLabel);
  EXPECT_EQ(arrived, 1);
  // The jump must end in this frame and not in the test's outermost frame beyond it.
  EXPECT_EQ(rt::currentFrame, &frame);
  RT_LEAVE(frame);
}

TEST(NonLocalGoto, MinusOneTargetsTheMainProgramFrame) {
  test::OnProgramStack([] { MainLike(); });
}

}  // namespace
