#include <gtest/gtest.h>

#include "exceptions/nonlocal_goto.h"
#include "exceptions/unwind_hook.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

uint32_t unwoundLength;
char* unwoundLowest;
void RecordUnwind(uint32_t length, void* lowest) {
  unwoundLength = length;
  unwoundLowest = static_cast<char*>(lowest);
}

char* deepLocal;
bool arrivedInOwnFrame;
rt::ProcedureFrame* linkAtLabel;

RT_PROCEDURE void Deep(int depth, rt::ProcedureFrame* target, const rt::JumpLabel* label) {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char local = 1;
  if (depth > 0) Deep(depth - 1, target, label);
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
    rt::SetUnwindHook(RecordUnwind);
    rt::TempMark before = rt::RecordTempPosition();
    ASSERT_EQ(WithLabel(3), 1);
    EXPECT_EQ(rt::RecordTempPosition(), before);
    EXPECT_LT(unwoundLowest, deepLocal);
    EXPECT_GT(unwoundLowest + unwoundLength, deepLocal);
    EXPECT_TRUE(arrivedInOwnFrame);
    EXPECT_EQ(linkAtLabel, test::TestOutermostFrame());
    EXPECT_EQ(rt::currentFrame, test::TestOutermostFrame());
  });
}

RT_PROCEDURE void GoToGoneFrame() {
  RT_ENTER(frame, rt::kStandardMarker);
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
  EXPECT_EQ(rt::currentFrame, &frame);
  RT_LEAVE(frame);
}

TEST(NonLocalGoto, MinusOneTargetsTheMainProgramFrame) {
  test::OnProgramStack([] { MainLike(); });
}

}  // namespace
