/*
 * Registers handler records on the calling thread's exception chain and checks the order in which
 * dispatch and unwind call them and how they are removed. Each handler logs its number and the
 * flags it saw in the shared calls vector, which the tests then compare with the expected order.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/os_exceptions.h"
#include "platform/thread_info.h"

namespace {

struct Call {
  int who;
  uint32_t flags;
};
std::vector<Call> calls;

// Both parameters are fixed at compile time, so each instance is a distinct plain function that
// can tell who was called without any user data.
template <int Who, int32_t Answer>
int32_t Handler(rt::ExceptionReportRecord* report, rt::ExceptionRegistrationRecord*, rt::ContextRecord*, void*) {
  // The flags are copied during the call, since the report belongs to the caller.
  calls.push_back({Who, report->handlerFlags});
  return Answer;
}

TEST(ExceptionChain, DispatchOffersNewestFirstUntilOneContinues) {
  rt::ExceptionRegistrationRecord first{nullptr, Handler<1, rt::XCPT_CONTINUE_EXECUTION>};
  rt::ExceptionRegistrationRecord second{nullptr, Handler<2, rt::XCPT_CONTINUE_SEARCH>};
  rt::DosSetExceptionHandler(&first);
  rt::DosSetExceptionHandler(&second);
  EXPECT_EQ(first.previous, rt::kEndOfChain);
  EXPECT_EQ(second.previous, &first);
  rt::ExceptionReportRecord report{};
  rt::ContextRecord context{};
  // Handler 2 is asked first and answers continue-search, so handler 1 is asked, and its
  // continue-execution becomes the result.
  EXPECT_EQ(rt::DispatchException(&report, &context), rt::XCPT_CONTINUE_EXECUTION);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].who, 2);
  EXPECT_EQ(calls[1].who, 1);
  rt::DosUnsetExceptionHandler(&second);
  rt::DosUnsetExceptionHandler(&first);
}

// Only the newest registration can be removed: the chain is a stack.
TEST(ExceptionChain, UnsetRemovesOnlyTheHead) {
  rt::ExceptionRegistrationRecord* before = rt::CurrentThreadInfo().registrations;
  rt::ExceptionRegistrationRecord first{nullptr, Handler<1, rt::XCPT_CONTINUE_SEARCH>};
  rt::ExceptionRegistrationRecord second{nullptr, Handler<2, rt::XCPT_CONTINUE_SEARCH>};
  rt::DosSetExceptionHandler(&first);
  rt::DosSetExceptionHandler(&second);
  // The first record is registered but not the head, so the call is refused and the chain stays as
  // it was.
  EXPECT_EQ(rt::DosUnsetExceptionHandler(&first), rt::ERROR_INVALID_PARAMETER);
  EXPECT_EQ(rt::CurrentThreadInfo().registrations, &second);
  EXPECT_EQ(rt::DosUnsetExceptionHandler(&second), rt::NO_ERROR);
  EXPECT_EQ(rt::CurrentThreadInfo().registrations, &first);
  EXPECT_EQ(rt::DosUnsetExceptionHandler(&first), rt::NO_ERROR);
  EXPECT_EQ(rt::CurrentThreadInfo().registrations, before);
  EXPECT_EQ(rt::DosUnsetExceptionHandler(nullptr), rt::ERROR_INVALID_PARAMETER);
}

TEST(ExceptionChain, UnwindNotifiesEveryHandlerAndEmptiesTheChain) {
  rt::ExceptionRegistrationRecord first{nullptr, Handler<1, rt::XCPT_CONTINUE_SEARCH>};
  rt::ExceptionRegistrationRecord second{nullptr, Handler<2, rt::XCPT_CONTINUE_SEARCH>};
  rt::DosSetExceptionHandler(&first);
  rt::DosSetExceptionHandler(&second);
  // Drops entries logged by earlier dispatches, so the count of 2 covers this unwind alone.
  calls.clear();
  EXPECT_EQ(rt::DosUnwindException(nullptr, nullptr, nullptr), rt::NO_ERROR);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].who, 2);
  EXPECT_EQ(calls[1].who, 1);
  // Both flags must be set; other bits are ignored.
  for (const Call& c : calls) EXPECT_EQ(c.flags & (rt::EH_UNWINDING | rt::EH_EXIT_UNWIND), rt::EH_UNWINDING | rt::EH_EXIT_UNWIND);
  EXPECT_EQ(rt::CurrentThreadInfo().registrations, rt::kEndOfChain);
  rt::ExceptionReportRecord report{};
  // With no handler left to call, the null context reaches nobody.
  EXPECT_EQ(rt::DispatchException(&report, nullptr), rt::XCPT_CONTINUE_SEARCH);
}

}  // namespace
