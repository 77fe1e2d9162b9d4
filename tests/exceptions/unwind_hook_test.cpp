#include <gtest/gtest.h>

#include "exceptions/raise.h"
#include "exceptions/termination.h"
#include "exceptions/unwind_hook.h"
#include "startup/program_entry.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

using rt::UnwindHookUser;

// What each hook was told, in the order of the calls.
struct Told {
  UnwindHookUser user;
  const void* lowest;
  const void* highest;
};
Told told[8];
int toldCount;

template <UnwindHookUser User>
void Record(const void* lowest, const void* highest) {
  if (toldCount < 8) told[toldCount] = {User, lowest, highest};
  ++toldCount;
}

void InstallRecorders(bool diversion) {
  toldCount = 0;
  rt::SetUnwindHook(UnwindHookUser::StatementDiversion,
                    diversion ? Record<UnwindHookUser::StatementDiversion> : nullptr);
  rt::SetUnwindHook(UnwindHookUser::FileRecords, Record<UnwindHookUser::FileRecords>);
}

// Both hooks record while it lives; the hooks installed before come back.
class RecordingHooks {
 public:
  explicit RecordingHooks(bool diversion = true) { InstallRecorders(diversion); }
  ~RecordingHooks() {
    rt::SetUnwindHook(UnwindHookUser::StatementDiversion, diversion_);
    rt::SetUnwindHook(UnwindHookUser::FileRecords, files_);
  }

 private:
  rt::UnwindHook diversion_ = rt::InstalledUnwindHook(UnwindHookUser::StatementDiversion);
  rt::UnwindHook files_ = rt::InstalledUnwindHook(UnwindHookUser::FileRecords);
};

RT_PROCEDURE void RaiseUser() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::RaiseAt(rt::ExcepUser, rt::QualifierWord(0, 0), 0, __builtin_return_address(0));
  RT_LEAVE(frame);
}

RT_PROCEDURE void HaltWithHooks() {
  RT_ENTER(frame, rt::kStandardMarker);
  InstallRecorders(true);  // over any that start-up installed
  rt::Halt(4);
  RT_LEAVE(frame);
}

// A handler taking an exception tells both hooks, output's first, the same
// discarded range; a hook left out is passed over, not the ones after it.
TEST(UnwindHooks, EachHookIsToldTheSameRangeInOrder) {
  for (bool diversion : {true, false}) {
    test::OnProgramStack([&] {
      RecordingHooks hooks(diversion);
      ASSERT_TRUE(test::Protect([] { RaiseUser(); }).taken);
    });
    ASSERT_EQ(toldCount, diversion ? 2 : 1) << diversion;
    const Told& files = told[toldCount - 1];
    EXPECT_EQ(files.user, UnwindHookUser::FileRecords);
    EXPECT_NE(files.lowest, nullptr);
    EXPECT_LT(files.lowest, files.highest);
    if (diversion) {
      EXPECT_EQ(told[0].user, UnwindHookUser::StatementDiversion);
      EXPECT_EQ(told[0].lowest, files.lowest);
      EXPECT_EQ(told[0].highest, files.highest);
    }
  }
}

// Halt discards no range: the hooks are told (null, null), so that a
// diverted statement gives its record its fields back.
TEST(UnwindHooks, HaltTellsNoRange) {
  static const char commandLine[] = "prog\0";
  RecordingHooks hooks;
  EXPECT_EQ(rt::ProgramEntry(rt::ProgramImage{HaltWithHooks}, commandLine), 4);
  ASSERT_EQ(toldCount, 2);
  for (const Told& t : {told[0], told[1]}) {
    EXPECT_EQ(t.lowest, nullptr);
    EXPECT_EQ(t.highest, nullptr);
  }
}

}  // namespace
