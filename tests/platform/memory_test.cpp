#include <gtest/gtest.h>

#include <csignal>

#include "platform/failure_seam.h"
#include "platform/memory_map.h"
#include "platform/os_exceptions.h"
#include "platform/os_services.h"

namespace {

constexpr uint32_t kPage = rt::kPageSize;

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
  rt::FailMemoryServiceCall(rt::MemoryService::Reserve, 1, 8);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE), 8u);
  EXPECT_EQ(rt::DosAllocMem(&base, kPage, rt::PAG_READ | rt::PAG_WRITE), rt::NO_ERROR);
  rt::FailMemoryServiceCall(rt::MemoryService::Commit, 0, 487);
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
  ASSERT_EQ(rt::DosSetMem(const_cast<char*>(p) + 2 * kPage, kPage, 0x1B), rt::NO_ERROR);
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

}  // namespace
