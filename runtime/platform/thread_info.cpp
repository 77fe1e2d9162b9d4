/*
 * Keeps one record per thread, its registration chain starting at kEndOfChain.
 */
#include "platform/thread_info.h"

#include "platform/os_exceptions.h"

namespace rt {

namespace {
thread_local ThreadInfo threadInfo{nullptr, nullptr, kEndOfChain};
}

ThreadInfo& CurrentThreadInfo() { return threadInfo; }

}  // namespace rt
