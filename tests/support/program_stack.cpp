/*
 * Runs a function on a separately allocated stack, then puts back the caller's current frame and
 * stack bounds. The region and the outermost frame are shared by every run, so one run must not
 * start inside another.
 */
#include "support/program_stack.h"

#include <cstring>

#include "exceptions/raise.h"
#include "report/report.h"
#include "exceptions/thread_block.h"
#include "platform/os_services.h"
#include "platform/stack_switch.h"
#include "platform/thread_info.h"

namespace test {

namespace {
rt::ProcedureFrame outermost;
char* region;  // reserved once and reused by every run
}  // namespace

rt::ProcedureFrame* TestOutermostFrame() { return &outermost; }

void RunOnProgramStack(void (*fn)(void*), void* arg) {
  if (region == nullptr) {
    void* base = nullptr;
    // On failure `fn` is never called and `region` stays null, so the next call tries again.
    if (rt::DosAllocMem(&base, kTestStackSize, rt::PAG_READ | rt::PAG_WRITE | rt::PAG_COMMIT) != rt::NO_ERROR)
      return;
    region = static_cast<char*>(base);
  }
  char* lower = region;
  char* upper = lower + kTestStackSize;
  rt::SetUnhandledReport(rt::ReportException);
  rt::ThreadInfo saved = rt::CurrentThreadInfo();
  rt::SetStackBounds(lower, upper);
  std::memset(upper - sizeof(rt::ThreadBlock), 0, sizeof(rt::ThreadBlock));
  outermost = rt::ProcedureFrame{};
  outermost.handlerList = rt::kEmptyHandlerList;
  outermost.machineFrame = upper;
  rt::ProcedureFrame* savedFrame = rt::currentFrame;
  rt::currentFrame = &outermost;
  // The stack starts 16 bytes beneath the zeroed ThreadBlock and grows down, away from it.
  rt::RunOnStack(lower, upper, upper - sizeof(rt::ThreadBlock) - 16, fn, arg);
  rt::currentFrame = savedFrame;
  rt::SetStackBounds(saved.stackLower, saved.stackUpper);
}

}  // namespace test
