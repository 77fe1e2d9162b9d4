/*
 * Feeds hand-made hooks, exit procedures and check entries to the start-up services and compares
 * what they did, in order. Hooks and exit procedures log themselves in the shared events vector,
 * and the two init flags remember which hook has completed; both outlive a test, so tests that
 * compare them reset them first. The module checks use two counters and a changeable version
 * instead, with entries that call each other as importing modules do.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "memory/heap.h"
#include "startup/modules.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

std::vector<std::string> events;

uint32_t flagA = rt::kModuleNotInitialized;
uint32_t flagB = rt::kModuleNotInitialized;

// A imports B: it waits until B is initialised.
bool HookA() {
  // Logged before any condition, so a pass in which A cannot complete still shows as "A?".
  events.push_back("A?");
  if (!rt::ModuleInitialized(&flagB)) return false;
  // Succeeds once per reset: a later call finds the flag taken and returns false, so "A" cannot be
  // logged twice.
  if (!rt::TakeModuleInitFlag(&flagA)) return false;
  events.push_back("A");
  return true;
}
bool HookB() {
  events.push_back("B?");
  if (!rt::TakeModuleInitFlag(&flagB)) return false;
  events.push_back("B");
  return true;
}
bool NeverReady() {
  events.push_back("never");
  return false;
}

void ResetFlags() {
  flagA = flagB = rt::kModuleNotInitialized;
  events.clear();
}

TEST(InitializeModules, OneHookOnePass) {
  test::OnProgramStack([] {
    ResetFlags();
    const rt::ModuleInitHook table[] = {HookB};
    rt::InitializeModules(table, table + 1);
    EXPECT_EQ(events, (std::vector<std::string>{"B?", "B"}));
    EXPECT_FALSE(HookB());  // a second call does nothing
  });
}

TEST(InitializeModules, ImportsAreInitialisedFirstInASecondPass) {
  test::OnProgramStack([] {
    ResetFlags();
    // A stands before the module it imports. The first pass logs A?, B?, B and leaves A undone;
    // the second logs A?, A and stops without asking B again.
    const rt::ModuleInitHook table[] = {HookA, HookB};
    rt::InitializeModules(table, table + 2);
    // Done inside the second pass, as soon as all have run.
    EXPECT_EQ(events, (std::vector<std::string>{"A?", "B?", "B", "A?", "A"}));
  });
}

TEST(InitializeModules, EmptyTableDoesNothing) {
  test::OnProgramStack([] {
    const rt::ModuleInitHook table[] = {NeverReady};
    EXPECT_FALSE(test::Protect([&] { rt::InitializeModules(table, table); }).taken);
  });
}

TEST(InitializeModules, HooksThatCannotCompleteRaiseSupplyError) {
  test::OnProgramStack([] {
    ResetFlags();
    // HookB completes at once, yet one hook that stays unready is enough to raise. With n = 2
    // entries NeverReady is asked in 3 passes.
    const rt::ModuleInitHook table[] = {NeverReady, HookB};
    test::Caught c = test::Protect([&] { rt::InitializeModules(table, table + 2); });
    ASSERT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepInitialization);
    EXPECT_EQ(c.qualifier, rt::ExcepSupplyError);
    EXPECT_EQ(c.severity, 1);
    EXPECT_EQ(c.frame, nullptr);
    EXPECT_EQ(std::count(events.begin(), events.end(), "never"), 3);  // n + 1 passes
    // A malformed table fails the same way.
    c = test::Protect([&] { rt::InitializeModules(table + 2, table); });
    EXPECT_EQ(c.qualifier, rt::ExcepSupplyError);
  });
}

void First() { events.push_back("first"); }
void Second() { events.push_back("second"); }
void Late() { events.push_back("late"); }
void Third() {
  events.push_back("third");
  rt::RegisterExitProcedure(Late);  // registered while the exit procedures run
}

TEST(ExitProcedures, RunTheLastRegisteredFirstAndReleaseTheirNodes) {
  test::OnProgramStack([] {
    rt::HeapInit();
    events.clear();
    // Bytes in use before any node exists. The same figure after the run shows that all four
    // nodes, the one for Late included, were released.
    uint32_t freeBefore = rt::HeapBytesInUse();
    rt::RegisterExitProcedure(First);
    rt::RegisterExitProcedure(Second);
    rt::RegisterExitProcedure(Third);
    rt::RunExitProcedures();
    EXPECT_EQ(events, (std::vector<std::string>{"third", "late", "second", "first"}));
    EXPECT_EQ(rt::HeapBytesInUse(), freeBefore);
    events.clear();
    rt::RunExitProcedures();
    EXPECT_TRUE(events.empty());
  });
}

const uint8_t kNameM[] = {1, 'M'};
const uint8_t kNameN[] = {1, 'N'};
uint32_t versionOfM = 7;
int checksOfM, checksOfN;

void CheckEntryN(uint32_t expected);
RT_PROCEDURE void CheckEntryM(uint32_t expected) {
  ++checksOfM;
  // True means there is nothing to follow: return without checking the imports and without
  // EndModuleCheck, which pairs only with false. The return address tells importing calls apart,
  // so M entered from main and from N counts as two calls, while N's second entry from the same
  // call in M is recognised.
  if (rt::CheckModuleVersion(kNameM, versionOfM, expected, __builtin_return_address(0))) return;
  CheckEntryN(3);  // M imports N
  rt::EndModuleCheck();
}
RT_PROCEDURE void CheckEntryN(uint32_t expected) {
  ++checksOfN;
  if (rt::CheckModuleVersion(kNameN, 3, expected, __builtin_return_address(0))) return;
  CheckEntryM(7);  // and N imports M
  rt::EndModuleCheck();
}
RT_PROCEDURE void MainCheckEntry(uint32_t) { CheckEntryM(7); }

TEST(ModuleCheck, ModulesThatImportEachOtherAreCheckedOnce) {
  test::OnProgramStack([] {
    checksOfM = checksOfN = 0;
    EXPECT_FALSE(test::Protect([] { rt::CheckModuleInterfaces(MainCheckEntry); }).taken);
    // main -> M -> N -> M -> N (repeats the call N made): stops there.
    EXPECT_EQ(checksOfM, 2);
    EXPECT_EQ(checksOfN, 2);
  });
}

TEST(ModuleCheck, AChainLongerThanTheActiveChecksIsNotFollowed) {
  static const uint8_t kName[] = {1, 'D'};
  // Each byte's address serves as a different importing call, so none is refused as a repeat and
  // only the limit of 256 can stop the chain.
  static const char importingCalls[300] = {};
  test::OnProgramStack([] {
    rt::CheckModuleInterfaces(nullptr);  // no active check
    int followed = 0;
    for (const char& call : importingCalls)
      if (!rt::CheckModuleVersion(kName, 1, 1, &call)) ++followed;
    EXPECT_EQ(followed, 256);
    // More ends than the 256 checks followed; the surplus must still leave no check active.
    for (int i = 0; i < 300; ++i) rt::EndModuleCheck();
    EXPECT_FALSE(rt::CheckModuleVersion(kName, 1, 1, &importingCalls[0]));  // none is active now
    rt::EndModuleCheck();
  });
}

TEST(ModuleCheck, VersionsThatDifferRaiseWithTheModuleName) {
  // CheckEntryM is asked for version 7: an own 7 matches, an own 0 is accepted as well, and 8
  // raises.
  struct Case {
    uint32_t own;
    bool raises;
  } cases[] = {{7, false}, {0, false}, {8, true}};
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      versionOfM = c.own;
      test::Caught caught = test::Protect([] { rt::CheckModuleInterfaces(MainCheckEntry); });
      EXPECT_EQ(caught.taken, c.raises) << c.own;
      if (!caught.taken) continue;
      EXPECT_EQ(caught.code, rt::ExcepInitialization);
      EXPECT_EQ(caught.qualifier, rt::ExcepIncorrectVersion);
      EXPECT_EQ(caught.severity, 0);
      EXPECT_EQ(caught.text, "M");
      EXPECT_EQ(caught.frame, nullptr);
    }
    versionOfM = 7;
  });
}

}  // namespace
