/*
 * Calls a function on a 1 MiB region that stands in for the thread's stack: the region is obtained
 * on first use, given a zeroed ThreadBlock at its top and an outermost frame with an empty handler
 * list, and the caller's bounds and frame are put back after the return.
 */
#include "bench_stack.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "exceptions/thread_block.h"
#include "lifecycle/frames.h"
#include "platform/os_services.h"
#include "platform/stack_switch.h"
#include "platform/thread_info.h"

namespace bench {

namespace {
constexpr unsigned kBenchStackSize = 1024 * 1024;
rt::ProcedureFrame outermost;
char* region = nullptr;  // one region, reused by every benchmark
}  // namespace

void RunOnBenchStack(void (*fn)(void*), void* arg) {
  if (region == nullptr) {
    void* base = nullptr;
    if (rt::DosAllocMem(&base, kBenchStackSize, rt::PAG_READ | rt::PAG_WRITE | rt::PAG_COMMIT) != rt::NO_ERROR) {
      std::fputs("rtbench: the benchmark stack cannot be had\n", stderr);
      std::exit(1);
    }
    region = static_cast<char*>(base);
  }
  char* lower = region;
  char* upper = lower + kBenchStackSize;
  rt::ThreadInfo saved = rt::CurrentThreadInfo();
  rt::SetStackBounds(lower, upper);
  std::memset(upper - sizeof(rt::ThreadBlock), 0, sizeof(rt::ThreadBlock));
  outermost = rt::ProcedureFrame{};
  outermost.handlerList = rt::kEmptyHandlerList;
  outermost.machineFrame = upper;
  rt::ProcedureFrame* savedFrame = rt::currentFrame;
  rt::currentFrame = &outermost;
  // Calls must not nest, since each one starts at the same place, 16 bytes below the ThreadBlock.
  rt::RunOnStack(lower, upper, upper - sizeof(rt::ThreadBlock) - 16, fn, arg);
  rt::currentFrame = savedFrame;
  rt::SetStackBounds(saved.stackLower, saved.stackUpper);
}

}  // namespace bench
