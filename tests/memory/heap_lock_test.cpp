#include <gtest/gtest.h>

#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "support/continuing_raises.h"
#include "exceptions/exception_codes.h"
#include "heap_fixture.h"
#include "memory/heap_lock.h"
#include "platform/mutex_services.h"
#include "support/process.h"

namespace heaptest {

using test::ContinuingRaises;
using test::LastTrapped;
namespace {

struct HookCounts {
  int locks = 0, unlocks = 0;
  bool refuse = false;
  // Stays -1 until the handler runs, so a case whose handler never ran cannot match a lock count
  // by accident.
  int unlocksAtRaise = -1;
};
// At namespace scope because the hooks are plain function pointers and cannot capture a test's
// state.
HookCounts counts;

bool CountingLock() {
  // The attempt is counted even when it is refused, so locks and unlocks differ after a refusal.
  ++counts.locks;
  return !counts.refuse;
}
void CountingUnlock() { ++counts.unlocks; }

// Looks at the hooks while the exception is being offered, before any
// handler takes it.
void NoteUnlocksAndTake(rt::DispatchContext* context) {
  // Recorded before the exception is taken: an unlock done later, during unwinding, must not
  // count.
  counts.unlocksAtRaise = counts.unlocks;
  test::TakeEverything(context);
}

class HeapLocking : public HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    counts = {};
  }
  void InstallCountingHooks() {
    rt::heapLockHook = CountingLock;
    rt::heapUnlockHook = CountingUnlock;
  }
};

TEST_F(HeapLocking, HooksSurroundEveryAllocationAndRelease) {
  OnFreshHeap([&] {
    InstallCountingHooks();
    void* a = Allocate(16);
    void* b = nullptr;
    rt::HeapAllocateExact(24, 1, &b);
    rt::HeapFree(a, 16);
    rt::HeapFreeExact(b, 24);
    EXPECT_EQ(counts.locks, 4);
    EXPECT_EQ(counts.unlocks, 4);
    // The checks and the figures take no lock.
    rt::CheckHeapPointer(a);
    // The nested Allocate is what brings the lock count from 4 to 5; the check around it adds
    // nothing.
    rt::CheckLiveHeapPointer(Allocate(8));
    rt::HeapFreeBytes();
    EXPECT_EQ(counts.locks, 5);
  });
}

TEST_F(HeapLocking, TheLockIsReleasedBeforeAnErrorIsRaised) {
  struct Case {
    const char* what;
    void (*operation)();
  } cases[] = {
      {"release in the header", [] { rt::HeapFree(rt::heapFirstArena, 8); }},
      {"release beyond top", [] { rt::HeapFree(rt::HeapAllocate(8, 0, nullptr), 16); }},
      {"release twice",
       [] {
         // Gives the case two locks, or three with the second release; the raise must find as many
         // unlocks, the failing operation's own included.
         void* block = rt::HeapAllocate(8, 0, nullptr);
         rt::HeapFree(block, 8);
         rt::HeapFree(block, 8);
       }},
      {"refused reservation",
       [] {
         // Fills the first arena, so that the next 8 bytes need a second one. In the reference
         // model's figures, 0xFFFFE0 bytes from offset 0x20 end exactly at 0x1000000. The failure
         // is armed only afterwards, so this allocation is not the one refused.
         rt::HeapAllocate(rt::kHeapLargestBlock, 0, nullptr);
         rt::FailServiceCall(rt::Service::Reserve, 0, rt::ERROR_NOT_ENOUGH_MEMORY);
         rt::HeapAllocate(8, 0, nullptr);
       }},
  };
  for (const Case& c : cases) {
    OnFreshHeap([&] {
      // Cleared for every case, after the fresh heap is made, so that only the operation's own
      // locks are compared.
      counts = {};
      InstallCountingHooks();
      test::Caught caught = test::Protect(c.operation, NoteUnlocksAndTake);
      EXPECT_TRUE(caught.taken) << c.what;
      EXPECT_EQ(counts.unlocksAtRaise, counts.locks) << c.what;
    });
  }
}

TEST_F(HeapLocking, ARefusedLockRaisesThreadsAndChangesNothing) {
  OnFreshHeap([&] {
    void* block = Allocate(16);
    // Taken while the lock still works; both later comparisons are against this state.
    Snapshot before = Take();
    InstallCountingHooks();
    counts.refuse = true;
    const Raised refused = Exception(rt::ExcepThreads, 0, 0);
    EXPECT_EQ(Outcome([] { rt::HeapAllocate(16, 0, nullptr); }), refused);
    EXPECT_EQ(Outcome([] { rt::HeapAllocateExact(16, 0, nullptr); }), refused);
    EXPECT_EQ(Outcome([&] { rt::HeapFree(block, 16); }), refused);
    EXPECT_EQ(Outcome([&] { rt::HeapFreeExact(block, 16); }), refused);
    EXPECT_EQ(counts.unlocks, 0);  // the lock was not held
    EXPECT_EQ(Take(), before);
    {
      ContinuingRaises continuing;
      // Starts non-null, so the null found afterwards must have been written by the refused
      // allocation.
      void* variable = &variable;
      EXPECT_EQ(rt::HeapAllocate(16, 0, &variable), nullptr);
      EXPECT_EQ(variable, nullptr);
      rt::HeapFree(block, 16);
      // One raise from the allocation and one from the release, both continued.
      EXPECT_EQ(LastTrapped().count, 2);
    }
    EXPECT_EQ(Take(), before);
  });
}

TEST_F(HeapLocking, EnablingCreatesTheMutexOnce) {
  OnFreshHeap([] {
    rt::HeapLockHook noLock = rt::heapLockHook;
    EXPECT_EQ(rt::heapMutex, 0u);
    EXPECT_EQ(rt::HeapEnableLocking(), 0u);
    uint32_t mutex = rt::heapMutex;
    EXPECT_NE(mutex, 0u);
    EXPECT_NE(rt::heapLockHook, noLock);
    EXPECT_EQ(rt::HeapEnableLocking(), 0u);
    EXPECT_EQ(rt::heapMutex, mutex);
    FreshHeap();  // locking stays on
    EXPECT_NE(rt::heapLockHook, noLock);
    void* block = Allocate(16);
    rt::HeapFree(block, 16);
    // Every request was released again: another thread can take the mutex.
    std::thread other([&] {
      // Asked from another thread because the owner's own requests nest: on this thread the call
      // would succeed even if a request had been left open.
      EXPECT_EQ(rt::DosRequestMutexSem(mutex, rt::SEM_IMMEDIATE_RETURN), rt::NO_ERROR);
      rt::DosReleaseMutexSem(mutex);
    });
    other.join();
  });
}

// Uses up the semaphores of the process (every case runs in a process of
// its own).
TEST_F(HeapLocking, AFailedCreationLeavesLockingOff) {
  OnFreshHeap([] {
    rt::MutexHandle handle;
    // The handles are dropped on purpose; the loop ends when the system refuses another semaphore,
    // so enabling must fail at its own creation.
    while (rt::DosCreateMutexSem(nullptr, &handle, 0, false) == rt::NO_ERROR) {
    }
    rt::HeapLockHook noLock = rt::heapLockHook;
    EXPECT_EQ(rt::HeapEnableLocking(), rt::ERROR_TOO_MANY_SEMAPHORES);
    EXPECT_EQ(rt::heapMutex, 0u);
    EXPECT_EQ(rt::heapLockHook, noLock);
  });
}

TEST_F(HeapLocking, ThreadsShareTheHeapUnderTheLock) {
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  OnFreshHeap([] {
    ASSERT_EQ(rt::HeapEnableLocking(), 0u);
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t, &damaged] {
        std::mt19937 random(t + 1);
        std::vector<std::pair<uint8_t*, int32_t>> mine;
        for (int round = 0; round < kRounds; ++round) {
          if (mine.size() < 20 || (mine.size() < 200 && random() % 2 == 0)) {
            auto size = static_cast<int32_t>(8 + random() % 200);
            auto* block = static_cast<uint8_t*>(rt::HeapAllocate(size, 0, nullptr));
            // Each thread fills its blocks with its own value, 1 to 4, so a block handed to two
            // threads at once shows up as foreign bytes.
            std::memset(block, t + 1, size);
            mine.emplace_back(block, size);
          } else {
            size_t index = random() % mine.size();
            auto [block, size] = mine[index];
            for (int32_t k = 0; k < size; ++k)
              if (block[k] != t + 1) ++damaged;
            // The last entry fills the gap; block and size were copied out above, so overwriting
            // the entry loses nothing.
            mine[index] = mine.back();
            mine.pop_back();
            rt::HeapFree(block, size);
          }
        }
        for (auto [block, size] : mine) rt::HeapFree(block, size);
      });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(damaged.load(), 0);
    // Read only after the joins, when no thread can still hold a block.
    EXPECT_EQ(rt::HeapBytesInUse(), 0u);
    // The released blocks merged back into one node per arena.
    for (rt::HeapArena* arena : Arenas()) EXPECT_EQ(FreeBlocks(arena).size(), 1u);
  });
}

// Seen from outside: allocations at every depth of the last pages above the
// stack's line, each under a handler that takes the overflow; another
// thread's heap operation gets through after each (heap_overflow.cpp).
TEST(HeapLockingProgram, AStackOverflowTakenByAHandlerLeavesTheHeapUnlocked) {
  test::ProcessResult r = test::RunProcess({test::BinPath("heap_overflow")});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.error, "");
  EXPECT_EQ(r.output.rfind("overflows taken ", 0), 0u) << r.output;
  // With no overflow taken the run would prove nothing, so a count of zero fails.
  EXPECT_NE(r.output, "overflows taken 0\r\n");
}

TEST(MutexServices, RequestsNestAndBelongToTheirThread) {
  rt::MutexHandle handle = 0;
  // Creation as owner counts as the first request and the next line makes two, so two releases are
  // needed before another thread gets in.
  ASSERT_EQ(rt::DosCreateMutexSem(nullptr, &handle, 0, true), rt::NO_ERROR);  // owned at once
  EXPECT_EQ(rt::DosRequestMutexSem(handle, rt::SEM_INDEFINITE_WAIT), rt::NO_ERROR);
  auto fromOtherThread = [&](auto call) {
    rt::ApiRet rc = 0;
    // Joined before returning, so rc is complete when read and the calling thread has ended.
    std::thread([&] { rc = call(); }).join();
    return rc;
  };
  EXPECT_EQ(fromOtherThread([&] { return rt::DosRequestMutexSem(handle, rt::SEM_IMMEDIATE_RETURN); }),
            rt::ERROR_TIMEOUT);
  EXPECT_EQ(fromOtherThread([&] { return rt::DosRequestMutexSem(handle, 30); }), rt::ERROR_TIMEOUT);
  EXPECT_EQ(fromOtherThread([&] { return rt::DosReleaseMutexSem(handle); }), rt::ERROR_NOT_OWNER);
  EXPECT_EQ(rt::DosReleaseMutexSem(handle), rt::NO_ERROR);
  EXPECT_EQ(fromOtherThread([&] { return rt::DosRequestMutexSem(handle, 0); }),
            rt::ERROR_TIMEOUT);  // one left
  EXPECT_EQ(rt::DosReleaseMutexSem(handle), rt::NO_ERROR);
  EXPECT_EQ(fromOtherThread([&] {
              rt::ApiRet rc = rt::DosRequestMutexSem(handle, 0);
              rt::DosReleaseMutexSem(handle);
              return rc;
            }),
            rt::NO_ERROR);
  // The count is back at zero and the other thread released its own request, so this thread owns
  // nothing to release.
  EXPECT_EQ(rt::DosReleaseMutexSem(handle), rt::ERROR_NOT_OWNER);
  EXPECT_EQ(rt::DosRequestMutexSem(0, 0), rt::ERROR_INVALID_HANDLE);
  EXPECT_EQ(rt::DosCreateMutexSem("\\SEM32\\NAMED", &handle, 0, false), rt::ERROR_INVALID_NAME);
}

}  // namespace
}  // namespace heaptest
