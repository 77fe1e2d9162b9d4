// heap_overflow: the heap with locking on, used at the end of the program's
// stack.  An allocation that commits pages is made at every 32 bytes of the
// last three pages above the stack's line, each under a handler that takes
// the stack overflow it may meet; after each, another thread makes a heap
// operation, which must end.  Writes "overflows taken N" and ends with 0;
// when the other thread's operation does not end in 5 s, writes "heap
// locked after an overflow at OFFSET" and ends with 3.

#include <atomic>
#include <chrono>
#include <thread>

#include "exceptions/exception_codes.h"
#include "exceptions/handlers.h"
#include "files/file_lifecycle.h"
#include "frames/frames.h"
#include "startup/modules.h"
#include "startup/program_entry.h"
#include "memory/heap.h"
#include "output/integer_output.h"
#include "output/write_statements.h"
#include "platform/stack_line.h"
#include "platform/thread_info.h"

namespace {

constexpr uint32_t kAttemptedPages = 3;
constexpr uint32_t kStep = 32;
constexpr uint32_t kCommittingSize = 4096;  // each allocation commits a page

void Say(const char* text, int32_t length, int32_t number) {
  rt::BeginWriteText(&rt::standardOutput);
  rt::WriteString(&rt::standardOutput, length, length, text);
  rt::WriteInteger(&rt::standardOutput, 0, number);
  rt::Writeln(&rt::standardOutput);
}

// The stack pointer at which the allocation is made.
char* target;
int overflows;
volatile char sink;

[[gnu::noinline]] void AllocateHere() { rt::HeapAllocate(kCommittingSize, 0, nullptr); }

// Descends to a few pages above the line, then to `target`.
RT_PROCEDURE void Descend() {
  RT_ENTER(frame, rt::kStandardMarker);
  volatile char locals[200];
  locals[0] = 1;
  char* sp = rt::CurrentStackPointer();
  if (sp > target + 4 * rt::kPageSize) {
    Descend();
  } else {
    auto* room = static_cast<volatile char*>(__builtin_alloca(sp > target ? sp - target : 1));
    room[0] = 1;
    AllocateHere();
  }
  sink = locals[0];
  RT_LEAVE(frame);
}

void TakeAll(rt::DispatchContext* context) {
  static const uint8_t all[] = {0, rt::kExceptionListEnd};
  rt::MatchExceptionList(context, all);
}

RT_PROCEDURE void AllocateUnderHandler() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HandlerRecord handler;
  if (RT_PUSH_HANDLER(frame, handler, TakeAll)) {
    if (handler.taken->code == rt::ExcepStackOverflow) ++overflows;
    rt::EndHandler();
  } else {
    Descend();
    rt::PopHandler(&frame, &handler);
  }
  RT_LEAVE(frame);
}

// A heap operation of another thread; false when it does not end in time.
std::atomic<bool> done;

bool OtherThreadGetsThrough() {
  done = false;
  std::thread other([] {
    rt::HeapFree(rt::HeapAllocate(8, 0, nullptr), 8);
    done = true;
  });
  for (int waited = 0; !done && waited < 5000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  if (!done) {
    other.detach();
    return false;
  }
  other.join();
  return true;
}

uint32_t moduleInitFlag = rt::kModuleNotInitialized;
bool ModuleInitHook() {
  if (!rt::TakeModuleInitFlag(&moduleInitFlag)) return false;
  rt::OpenStandardOutputOnce();
  return true;
}

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::HeapEnableLocking();
  char* line = rt::StackLine();
  for (uint32_t offset = 0; offset < kAttemptedPages * rt::kPageSize; offset += kStep) {
    target = line + rt::kPageSize + offset;
    AllocateUnderHandler();
    if (!OtherThreadGetsThrough()) {
      static const char kLocked[] = "heap locked after an overflow at ";
      Say(kLocked, sizeof kLocked - 1, static_cast<int32_t>(offset));
      rt::Halt(3);
    }
  }
  static const char kTaken[] = "overflows taken ";
  Say(kTaken, sizeof kTaken - 1, overflows);
  RT_LEAVE(frame);
}

const rt::ModuleInitHook kTable[] = {ModuleInitHook};
const rt::ProgramImage kImage{MainBody, nullptr, kTable, kTable + 1};

}  // namespace

RT_PROGRAM_MAIN(kImage)
