// heap_misuse CASE: touches the runtime's own memory where nothing is handed
// out, the way a buffer overrun does.  The sanitizer build must stop it with
// its report; `none` touches only what is handed out and ends with 0.  Exit
// code 2: an unknown case; 3: the heap did not place the blocks as expected.
//
//   none                every byte of live blocks next to free ones
//   overrun-into-free   one byte past a block, into the free block above it
//   overrun-mid-granule the same past a block that ends mid-granule
//   read-released       the first byte of a released block
//   write-tail          one byte past the last carved block
//   below-temp-top      eight bytes below the newest string temporary

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "frames/frames.h"
#include "memory/heap.h"
#include "startup/argument_table.h"
#include "startup/program_entry.h"
#include "strings/string_temps.h"
#include "strings/temp_stack.h"

namespace {

uint8_t* Allocate(int32_t size) { return static_cast<uint8_t*>(rt::HeapAllocate(size, 0, nullptr)); }

void Expect(bool placed) {
  if (!placed) rt::Halt(3);
}

[[gnu::noinline]] void Write(volatile uint8_t* at) { *at = 0x55; }
[[gnu::noinline]] uint8_t Read(const volatile uint8_t* at) { return *at; }

// Three blocks carved in a row, the first `firstSize` bytes long; the middle
// one is to be released.
struct Row {
  uint8_t* first;
  uint8_t* middle;
};
Row CarveRow(int32_t firstSize) {
  uint8_t* first = Allocate(firstSize);
  uint8_t* middle = Allocate(16);
  uint8_t* last = Allocate(16);
  Expect(middle == first + firstSize && last == middle + 16);
  return {first, middle};
}

void None() {
  Row aligned = CarveRow(16);
  Row mid = CarveRow(12);
  rt::HeapFree(aligned.middle, 16);
  rt::HeapFree(mid.middle, 16);
  for (int32_t k = 0; k < 16; ++k) Write(aligned.first + k);
  for (int32_t k = 0; k < 12; ++k) Write(mid.first + k);
  // The holes again, next fit: the second starts mid-granule, beside the
  // block below it.
  for (uint8_t* hole : {aligned.middle, mid.middle}) {
    uint8_t* reused = Allocate(16);
    Expect(reused == hole);
    for (int32_t k = 0; k < 16; ++k) Write(reused + k);
  }
  uint8_t* last = Allocate(20);
  for (int32_t k = 0; k < 20; ++k) (void)Read(last + k);
  rt::PushChars("abc", 3);
  for (uint8_t* at = rt::tempStack.top; at < rt::tempStack.upper; ++at) (void)Read(at);
  rt::DropTemp();
}

void OverrunIntoFree() {
  Row row = CarveRow(16);
  rt::HeapFree(row.middle, 16);
  Write(row.first + 16);
}

void OverrunMidGranule() {
  Row row = CarveRow(12);
  rt::HeapFree(row.middle, 16);
  Expect(reinterpret_cast<uintptr_t>(row.first + 12) % 8 == 4);
  Write(row.first + 12);
}

void ReadReleased() {
  uint8_t* block = Allocate(16);
  Allocate(16);
  rt::HeapFree(block, 16);
  (void)Read(block);
}

void WriteTail() {
  uint8_t* block = Allocate(20);
  Expect(rt::InHeapUsedPart(block, 20) && !rt::InHeapUsedPart(block + 20, 1));
  Write(block + 20);
}

void BelowTempTop() {
  rt::PushChars("abc", 3);
  Write(rt::tempStack.top - 8);
}

struct Case {
  const char* name;
  void (*run)();
};
const Case kCases[] = {{"none", None},
                       {"overrun-into-free", OverrunIntoFree},
                       {"overrun-mid-granule", OverrunMidGranule},
                       {"read-released", ReadReleased},
                       {"write-tail", WriteTail},
                       {"below-temp-top", BelowTempTop}};

RT_PROCEDURE void MainBody() {
  RT_ENTER(frame, rt::kStandardMarker);
  const rt::ArgumentEntry& argument = rt::argumentTable.entries[1];
  rt::ExitCode = 2;
  for (const Case& c : kCases) {
    if (rt::argumentTable.argumentCount > 1 && std::strlen(c.name) == static_cast<size_t>(argument.length) &&
        std::memcmp(c.name, argument.start, argument.length) == 0) {
      rt::ExitCode = 0;
      c.run();
    }
  }
  RT_LEAVE(frame);
}

const rt::ProgramImage kImage{MainBody};

}  // namespace

RT_PROGRAM_MAIN(kImage)
