// The fixture of the heap tests: a fresh heap on the runtime's own stack,
// operations run under a handler that takes every exception, and snapshots
// of the heap's state.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "heap_support.h"
#include "memory/heap.h"
#include "platform/failure_seam.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace heaptest {

// What an operation raised: code, qualifier and severity, or nothing.
struct Raised {
  bool taken = false;
  int code = 0, qualifier = 0, severity = 0;
  bool operator==(const Raised&) const = default;
};

inline Raised Nothing() { return {}; }
inline Raised Exception(int code, int qualifier, int severity) { return {true, code, qualifier, severity}; }

inline std::ostream& operator<<(std::ostream& out, const Raised& r) {
  if (!r.taken) return out << "nothing";
  return out << "exception " << r.code << " " << r.qualifier << " " << r.severity;
}

template <class F>
Raised Outcome(F&& operation) {
  test::Caught c = test::Protect(operation);
  if (!c.taken) return {};
  return {true, c.code, c.qualifier, c.severity};
}

// Every header field and free list of every arena.
struct Snapshot {
  std::vector<std::array<uint32_t, 8>> headers;
  std::vector<FreeList> lists;
  bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take() {
  Snapshot s;
  for (rt::HeapArena* arena : Arenas()) {
    std::array<uint32_t, 8> header;
    std::memcpy(header.data(), arena, sizeof header);
    s.headers.push_back(header);
    s.lists.push_back(FreeBlocks(arena));
  }
  return s;
}

// Allocation through the checking form; the variable must agree with the
// result.
inline void* Allocate(int32_t size, uint8_t clear = 0) {
  void* variable = reinterpret_cast<void*>(uintptr_t{0x5A5A});
  void* block = rt::HeapAllocate(size, clear, &variable);
  EXPECT_EQ(variable, block);
  return block;
}

inline uint32_t Offset(const void* block) { return Locate(block).offset; }

// Forgets the arenas of an earlier case (they stay reserved) and creates a
// new first arena, so that every case starts from the same figures.
inline void FreshHeap() {
  rt::heapFirstArena = nullptr;
  rt::HeapInit();
}

class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override { rt::ClearServiceFailures(); }

  // Runs `body` on the program stack with a fresh heap.
  template <class F>
  void OnFreshHeap(F&& body) {
    test::OnProgramStack([&] {
      FreshHeap();
      body();
    });
  }
};

}  // namespace heaptest
