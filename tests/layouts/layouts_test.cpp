// The records whose layout compiled code and the debugging tools rely on.
// Where pointers are 32-bit (i386) the figures hold to the byte; with 64-bit
// pointers they are the same fields at native sizes.  The figures
// are static_asserts, so a build for either width fails on a changed layout;
// the test case checks that the runtime puts the block and its fields where
// the figures say.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "exceptions/thread_block.h"
#include "files/file_list.h"
#include "startup/argument_table.h"
#include "memory/heap_arena.h"
#include "files/file_record.h"
#include "platform/thread_info.h"
#include "support/program_stack.h"

namespace {

struct Layout {
  size_t threadBlock, firstRecord, secondRecord, lastOSResult;
  size_t exceptionRecord, fileRecord, node, argumentTable;
};

constexpr Layout kNative32{596, 20, 292, 576, 272, 48, 8, 136};
constexpr Layout kNative64{640, 32, 320, 620, 288, 64, 16, 272};
constexpr Layout kExpected = sizeof(void*) == 4 ? kNative32 : kNative64;

static_assert(sizeof(void*) == 4 || sizeof(void*) == 8);
static_assert(sizeof(rt::ThreadBlock) == kExpected.threadBlock);
static_assert(offsetof(rt::ThreadBlock, records) == kExpected.firstRecord);
static_assert(offsetof(rt::ThreadBlock, records) + sizeof(rt::ExceptionRecord) == kExpected.secondRecord);
static_assert(offsetof(rt::ThreadBlock, lastOSResult) == kExpected.lastOSResult);
static_assert(sizeof(rt::ExceptionRecord) == kExpected.exceptionRecord);
static_assert(sizeof(rt::FileRecord) == kExpected.fileRecord);
static_assert(sizeof(rt::FileListNode) == kExpected.node);
static_assert(sizeof(rt::ArgumentTable) == kExpected.argumentTable);

// The heap keeps its figures on every target: 32-bit offsets in the arena.
static_assert(sizeof(rt::HeapArena) == 32 && rt::kArenaHeaderSize == 32);
static_assert(rt::kSentinel == 0x18 && offsetof(rt::HeapArena, sentinelSize) == rt::kSentinel + 4);

TEST(Layouts, TheThreadBlockLiesAtTheStacksTopWithItsFieldsAtTheirOffsets) {
  test::OnProgramStack([] {
    char* upper = rt::CurrentThreadInfo().stackUpper;
    auto* block = reinterpret_cast<char*>(rt::CurrentThreadBlock());
    EXPECT_EQ(block, upper - kExpected.threadBlock);
    uint32_t saved = rt::GetLastOSResult();
    rt::SetLastOSResult(0x1234'5678);
    uint32_t stored;
    std::memcpy(&stored, block + kExpected.lastOSResult, sizeof stored);
    EXPECT_EQ(stored, 0x1234'5678u);
    rt::SetLastOSResult(saved);
    rt::ExceptionRecord* second = &rt::CurrentThreadBlock()->records[1];
    EXPECT_EQ(reinterpret_cast<char*>(second), block + kExpected.secondRecord);
  });
}

}  // namespace
