#include "support/fuzz_stack.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exceptions/thread_block.h"
#include "lifecycle/frames.h"
#include "platform/os_services.h"
#include "platform/stack_switch.h"
#include "platform/thread_info.h"

namespace fuzz {

namespace {
constexpr unsigned kStackSize = 1024 * 1024;
rt::ProcedureFrame outermost;
char* stackLower = nullptr;
}  // namespace

void RunOnFuzzStack(void (*fn)(void*), void* arg) {
  if (stackLower == nullptr) {
    void* base = nullptr;
    if (rt::DosAllocMem(&base, kStackSize, rt::PAG_READ | rt::PAG_WRITE | rt::PAG_COMMIT) != rt::NO_ERROR)
      Fail("the fuzz stack cannot be reserved");
    stackLower = static_cast<char*>(base);
  }
  char* upper = stackLower + kStackSize;
  rt::ThreadInfo saved = rt::CurrentThreadInfo();
  rt::SetStackBounds(stackLower, upper);
  std::memset(upper - sizeof(rt::ThreadBlock), 0, sizeof(rt::ThreadBlock));
  outermost = rt::ProcedureFrame{};
  outermost.handlerList = rt::kEmptyHandlerList;
  outermost.machineFrame = upper;
  rt::ProcedureFrame* savedFrame = rt::currentFrame;
  rt::currentFrame = &outermost;
  rt::RunOnStack(stackLower, upper, upper - sizeof(rt::ThreadBlock) - 16, fn, arg);
  rt::currentFrame = savedFrame;
  rt::SetStackBounds(saved.stackLower, saved.stackUpper);
}

void Fail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::fputs("fuzz: ", stderr);
  std::vfprintf(stderr, format, arguments);
  std::fputc('\n', stderr);
  va_end(arguments);
  std::abort();
}

}  // namespace fuzz
