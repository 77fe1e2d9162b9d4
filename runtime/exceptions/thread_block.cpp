#include "exceptions/thread_block.h"

namespace rt {

uint32_t GetLastOSResult() { return CurrentThreadBlock()->lastOSResult; }

void SetLastOSResult(uint32_t result) { CurrentThreadBlock()->lastOSResult = result; }

}  // namespace rt
