#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <thread>
#include <vector>

#include "platform/failure_seam.h"
#include "platform/memory_map.h"
#include "platform/os_exceptions.h"
#include "platform/os_services.h"
#include "platform/thread_info.h"
#include "support/program_stack.h"

namespace {

constexpr uint32_t kPage = rt::kPageSize;
// Committed as a guard page, readable and writable once touched.
constexpr uint32_t kGuardPage = rt::PAG_COMMIT | rt::PAG_GUARD | rt::PAG_READ | rt::PAG_WRITE;

TEST(Memory, ReserveCommitAndQuery) {
  void* base = nullptr;
  ASSERT_EQ(rt::DosAllocMem(&base, 4 * kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  char* p = static_cast<char*>(base);
  EXPECT_EQ(rt::QueryPage(p), rt::PageState::Reserved);
  ASSERT_EQ(rt::DosSetMem(p + kPage, 0x20, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);  // rounded to a page
  EXPECT_EQ(rt::QueryPage(p + kPage), rt::PageState::Committed);
  EXPECT_EQ(rt::QueryPage(p + 2 * kPage), rt::PageState::Reserved);
  p[kPage] = 7;
  p[2 * kPage - 1] = 8;
  EXPECT_EQ(rt::QueryPage(p + 4 * kPage + 10), rt::PageState::Unknown);
}

TEST(Memory, RefusesWhatLiesOutsideARegion) {
  void* base = nullptr;
  ASSERT_EQ(rt::DosAllocMem(&base, 2 * kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  char* p = static_cast<char*>(base);
  int local;
  EXPECT_EQ(rt::DosSetMem(&local, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::ERROR_INVALID_ADDRESS);
  EXPECT_EQ(rt::DosSetMem(p + kPage, kPage + 4, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::ERROR_INVALID_ADDRESS);
  EXPECT_EQ(rt::DosSetMem(p, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT | rt::PAG_READ), rt::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(rt::DosAllocMem(&base, 0, rt::PAG_READ), rt::ERROR_INVALID_PARAMETER);
}

TEST(Memory, SeamFailsTheChosenCall) {
  void* base = nullptr;
  rt::FailServiceCall(rt::Service::Reserve, 1, 8);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE), 8u);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  rt::FailServiceCall(rt::Service::Commit, 0, 487);
  EXPECT_EQ(rt::DosSetMem(base, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), 487u);
  EXPECT_EQ(rt::DosSetMem(base, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);
}

// A guard page, once touched, is offered to the handlers and then committed,
// and the page below becomes the guard.
uint32_t offered;
uintptr_t offeredAddress;
int32_t Watch(rt::ExceptionReportRecord* report, rt::ExceptionRegistrationRecord*, rt::ContextRecord*, void*) {
  if (report->number == rt::XCPT_GUARD_PAGE_VIOLATION) {
    ++offered;
    offeredAddress = report->parameters[1];
  }
  return rt::XCPT_CONTINUE_SEARCH;
}

TEST(Memory, GuardPageGrowsDownwards) {
  rt::ExceptionRegistrationRecord registration{nullptr, Watch};
  rt::DosSetExceptionHandler(&registration);
  void* base = nullptr;
  ASSERT_EQ(rt::DosAllocMem(&base, 4 * kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  auto* p = static_cast<volatile char*>(base);
  ASSERT_EQ(rt::DosSetMem(base, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);
  ASSERT_EQ(rt::DosSetMem(const_cast<char*>(p) + 3 * kPage, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);
  ASSERT_EQ(rt::DosSetMem(const_cast<char*>(p) + 2 * kPage, kPage, kGuardPage), rt::NO_ERROR);
  EXPECT_EQ(rt::QueryPage(const_cast<char*>(p) + 2 * kPage), rt::PageState::Guard);
  p[2 * kPage + 100] = 1;
  EXPECT_EQ(offered, 1u);
  EXPECT_EQ(offeredAddress, reinterpret_cast<uintptr_t>(p + 2 * kPage + 100));
  EXPECT_EQ(p[2 * kPage + 100], 1);
  EXPECT_EQ(rt::QueryPage(const_cast<char*>(p) + 2 * kPage), rt::PageState::Committed);
  EXPECT_EQ(rt::QueryPage(const_cast<char*>(p) + kPage), rt::PageState::Guard);
  p[kPage] = 2;  // the last guard: the page below is already committed
  EXPECT_EQ(offered, 2u);
  EXPECT_EQ(rt::QueryPage(const_cast<char*>(p) + kPage), rt::PageState::Committed);
  EXPECT_EQ(rt::QueryPage(const_cast<char*>(p)), rt::PageState::Committed);
  rt::DosUnsetExceptionHandler(&registration);
}

TEST(MemoryDeathTest, TouchingAReservedPageEndsTheProcessBySignal) {
  EXPECT_EXIT(
      {
        rt::InstallFaultSignals();
        void* base = nullptr;
        rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE);
        *static_cast<volatile char*>(base) = 1;
      },
      testing::KilledBySignal(SIGSEGV), "");
}



// The walk through a stack's guard pages: a region of 8 pages whose top page
// is committed and the page below it a guard page, the rest reserved.
struct GuardWalk {
  const char* name;
  uint32_t lowPage;   // the walk commits down to this page
  uint32_t linePage;  // and never takes this one
  bool reservedGap;   // page 5 is left reserved: no guard page leads there
  bool grows;
  uint32_t lowestCommitted;  // after the walk: committed from here to the top
};

class CommitThroughGuard : public testing::TestWithParam<GuardWalk> {};

TEST_P(CommitThroughGuard, GrowsTheStackAsTouchingItWould) {
  const GuardWalk& walk = GetParam();
  void* base = nullptr;
  ASSERT_EQ(rt::DosAllocMem(&base, 8 * kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  char* p = static_cast<char*>(base);
  ASSERT_EQ(rt::DosSetMem(p + 7 * kPage, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);
  if (walk.reservedGap) {
    ASSERT_EQ(rt::DosSetMem(p + 6 * kPage, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT), rt::NO_ERROR);
  } else {
    ASSERT_EQ(rt::DosSetMem(p + 6 * kPage, kPage, kGuardPage), rt::NO_ERROR);
  }
  EXPECT_EQ(rt::CommitThroughGuard(p + walk.lowPage * kPage, p + 8 * kPage, p + walk.linePage * kPage),
            walk.grows);
  for (uint32_t page = 0; page < 8; ++page) {
    bool guard = page + 1 == walk.lowestCommitted && !walk.reservedGap;
    rt::PageState expected = page >= walk.lowestCommitted ? rt::PageState::Committed
                             : guard                      ? rt::PageState::Guard
                                                          : rt::PageState::Reserved;
    EXPECT_EQ(rt::QueryPage(p + page * kPage), expected) << "page " << page;
    if (expected == rt::PageState::Committed) p[page * kPage] = 1;  // and accessible
  }
}

INSTANTIATE_TEST_SUITE_P(Walks, CommitThroughGuard,
                         testing::Values(GuardWalk{"DownToTheLowAddress", 3, 1, false, true, 3},
                                         GuardWalk{"StopsAboveTheLine", 0, 2, false, false, 3},
                                         GuardWalk{"StopsAtAReservedPage", 3, 1, true, false, 6},
                                         GuardWalk{"NothingToRelease", 6, 1, true, true, 6}),
                         [](const testing::TestParamInfo<GuardWalk>& info) { return std::string(info.param.name); });

// Threads that reserve at the same time each get a region of their own,
// which the layer knows: its pages can be committed and queried.  Each
// round runs in a child process, with the table as the test left it; the
// child's exit code is the number of regions the layer lost.
int ReserveAtOnceAndCountUnknown() {
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<void*> bases(kThreads * kEach, nullptr);
  std::atomic<int> waiting{kThreads};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) {
      }
      for (int k = 0; k < kEach; ++k)
        if (rt::DosAllocMem(&bases[t * kEach + k], kPage, rt::PAG_READ | rt::PAG_WRITE) != rt::NO_ERROR)
          ++refused;
    });
  }
  for (std::thread& thread : threads) thread.join();
  int unknown = refused.load();
  for (void* base : bases) {
    if (base == nullptr || rt::QueryPage(base) != rt::PageState::Reserved ||
        rt::DosSetMem(base, kPage, rt::PAG_COMMIT | rt::PAG_DEFAULT) != rt::NO_ERROR ||
        rt::QueryPage(base) != rt::PageState::Committed) {
      ++unknown;
      continue;
    }
    *static_cast<volatile char*>(base) = 1;
  }
  return unknown;
}

TEST(Memory, RegionsReservedByThreadsAtOnceAreAllKnown) {
  constexpr int kRounds = 100;
  int failedRounds = 0, lost = 0;
  for (int round = 0; round < kRounds; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(std::min(ReserveAtOnceAndCountUnknown(), 100));
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "round " << round;
    if (WEXITSTATUS(status) != 0) {
      ++failedRounds;
      lost += WEXITSTATUS(status);
    }
  }
  EXPECT_EQ(failedRounds, 0) << "rounds of " << kRounds << " that lost regions (" << lost << " in all)";
}

// A region committed at its reservation, and the failure seam's refusal of
// that commitment, which leaves it reserved.
// Sizes: a part of a page, and the largest region, whose bits fill the
// page map to its end.
TEST(Memory, CommittedAtReservation) {
  struct Case {
    uint32_t size, pages;
  } cases[] = {{2 * kPage + 1, 3}, {0x1000000, 4096}};
  void* base = nullptr;
  for (const Case& c : cases) {
    ASSERT_EQ(rt::DosAllocMem(&base, c.size, rt::PAG_READ | rt::PAG_WRITE | rt::PAG_COMMIT), rt::NO_ERROR);
    char* p = static_cast<char*>(base);
    for (uint32_t page = 0; page < c.pages; ++page)
      EXPECT_EQ(rt::QueryPage(p + page * kPage), rt::PageState::Committed) << c.size << " page " << page;
    p[0] = 1;
    p[c.size - 1] = 1;
  }
  rt::FailServiceCall(rt::Service::Commit, 0, 8);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE | rt::PAG_COMMIT), 8u);
  EXPECT_EQ(rt::QueryPage(base), rt::PageState::Reserved);
}

// A service call commits the stack below the caller through its guard page
// so that the system can use it; a page made a guard page again after an
// earlier call is committed again before the next.
TEST(ServiceMargin, APageMadeAGuardPageAgainIsCommittedBeforeTheNextCall) {
  test::OnProgramStack([] {
    int null = open("/dev/null", O_WRONLY);
    ASSERT_GE(null, 0);
    uint32_t written = 0;
    char here = 0;
    ASSERT_EQ(rt::DosWrite(null, &here, 1, &written), rt::NO_ERROR);
    auto sp = reinterpret_cast<uintptr_t>(rt::CurrentStackPointer());
    char* page = reinterpret_cast<char*>((sp & ~uintptr_t{kPage - 1}) - 2 * kPage);
    ASSERT_EQ(rt::DosSetMem(page, kPage, kGuardPage), rt::NO_ERROR);
    ASSERT_EQ(rt::QueryPage(page), rt::PageState::Guard);
    EXPECT_EQ(rt::DosWrite(null, page, 1, &written), rt::NO_ERROR);
    EXPECT_EQ(written, 1u);
    EXPECT_EQ(rt::QueryPage(page), rt::PageState::Committed);
    close(null);
  });
}

}  // namespace
