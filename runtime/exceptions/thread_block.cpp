/*
 * Keeps the flags once for the whole process but the last operating-system result per thread, in
 * the block on that thread's stack.
 */
#include "exceptions/thread_block.h"

#include "exceptions/runtime_flags.h"

namespace rt {

uint32_t RuntimeFlags;

uint32_t GetLastOSResult() { return CurrentThreadBlock()->lastOSResult; }

void SetLastOSResult(uint32_t result) { CurrentThreadBlock()->lastOSResult = result; }

}  // namespace rt
