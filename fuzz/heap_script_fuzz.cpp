// Heap scripts: allocations and releases, valid and invalid, chosen by the
// input, against a model of the arenas' next-fit free lists.  An invalid
// release must raise ExcepPointer and leave the heap as it was.  Every block
// is released at the end of the script, so the heap and the model stay in
// step from one input to the next.
#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include "exceptions/exception_codes.h"
#include "memory/heap.h"
#include "memory/heap_arena.h"
#include "support/byte_reader.h"
#include "support/catch.h"
#include "support/fuzz_stack.h"
#include "heap_model.h"

namespace {

using heapmodel::kEnd;
using heapmodel::kFirstBlock;
using heapmodel::Model;
using heapmodel::ModelArena;

struct Live {
  char* address;
  int64_t requested;
  uint32_t size;
  uint8_t tag;
};

Model model;
bool started = false;

// The arenas in creation order.  The heap only grows, so the list is kept
// and extended when the heap has made a new arena.
std::vector<rt::HeapArena*> arenas;
void RefreshArenas() {
  if (arenas.empty()) arenas.push_back(rt::heapFirstArena);
  while (rt::HeapArena* next = rt::NextArena(arenas.back())) arenas.push_back(next);
}

// The arena and offset of an address in the used part of an arena.
std::optional<std::pair<size_t, uint32_t>> Place(const char* address) {
  for (size_t i = 0; i < arenas.size() && i < model.arenas.size(); ++i) {
    const char* base = rt::ArenaBase(arenas[i]);
    if (address >= base && address < base + kEnd) return std::pair{i, static_cast<uint32_t>(address - base)};
  }
  return std::nullopt;
}

// The arenas whose free lists the step changed in the model.  Only those
// lists are walked after the step: every header is compared with the
// model's after every step, and every list at the end of the input, so a
// change anywhere else is still found.
std::vector<uint8_t> touched;

void StartStep() { std::fill(touched.begin(), touched.end(), 0); }

void Touch(size_t arena) {
  if (arena >= touched.size()) touched.resize(arena + 1);
  touched[arena] = 1;
}

void CompareFreeList(int step, size_t i) {
  const ModelArena& m = model.arenas[i];
  auto expected = m.free.begin();
  for (uint32_t node = rt::NodeNext(arenas[i], rt::kSentinel); node != rt::kSentinel;
       node = rt::NodeNext(arenas[i], node), ++expected) {
    if (expected == m.free.end() || expected->first != node || expected->second != rt::NodeSize(arenas[i], node))
      fuzz::Fail("step %d arena %zu: the free list differs at node %x", step, i, node);
  }
  if (expected != m.free.end()) fuzz::Fail("step %d arena %zu: the free list ends early", step, i);
}

// After a step (all lists: at the end of the input).  `what` names the step.
void Compare(int step, const char* what, bool allLists) {
  if (arenas.size() != model.arenas.size())
    fuzz::Fail("step %d: %zu arenas, the model has %zu", step, arenas.size(), model.arenas.size());
  for (size_t i = 0; i < arenas.size(); ++i) {
    const ModelArena& m = model.arenas[i];
    const rt::HeapArena& r = *arenas[i];
    if (r.top != m.top || r.rover != m.rover || r.freeBytes != m.freeBytes || r.commitMark != m.commitMark ||
        r.end != kEnd)
      fuzz::Fail("step %d (%s) arena %zu: top %x rover %x free %x commit %x, the model has %x %x %x %x", step, what,
                 i, r.top, r.rover, r.freeBytes, r.commitMark, m.top, m.rover, m.freeBytes, m.commitMark);
    if (allLists || (i < touched.size() && touched[i])) CompareFreeList(step, i);
  }
}

// What an operation raised: 0 for nothing, else the code.
template <class F>
int Raised(F&& operation) {
  test::Caught c = test::Protect(operation);
  return c.taken ? c.code : 0;
}

// Sizes from 8 bytes to the largest block.  Blocks of a megabyte or more
// are rare and at most 2 MB, but for the largest block, which fills an empty
// arena (and so makes the heap take a new one when none is empty); together
// they take at most 16 MB in one input.  The sanitizer build poisons and
// unpoisons every byte of a block, and a megabyte of that costs as much as a
// hundred small steps.
constexpr int64_t kLargeBytesPerInput = 16 << 20;
int64_t largeBytes;  // in blocks of a megabyte or more, in this input

int64_t LargeSize(int64_t size) {
  if (largeBytes + size > kLargeBytesPerInput) return 128;
  largeBytes += size;
  return size;
}

int64_t SizeFrom(fuzz::ByteReader& in) {
  static const int64_t specials[] = {0, 1, 8, 9, 12, 16, -1, -100, INT_MIN, 0xFFFFE1, INT_MAX};
  switch (in.Below(8)) {
    case 0: return specials[in.Below(std::size(specials))];
    case 1: return 129 + in.Below(4096 - 128);
    case 2: return 4097 + in.Below(65536 - 4096);
    case 3:  // (the zeros after the end of the input choose a small block)
      if (in.Below(64) != 63) return 1 + in.Below(128);
      return LargeSize(in.Below(8) == 7 ? heapmodel::kLargest : (1 << 20) + in.Below(1 << 20));
    default: return 1 + in.Below(128);
  }
}

bool AllZero(const char* block, uint32_t size) {
  static const std::vector<char> zeros(65536);
  for (uint32_t at = 0; at < size; at += static_cast<uint32_t>(zeros.size()))
    if (std::memcmp(block + at, zeros.data(), std::min<size_t>(zeros.size(), size - at)) != 0) return false;
  return true;
}

void Tag(const Live& b) {
  size_t n = std::min<size_t>(16, b.size);
  std::memset(b.address, b.tag, n);
  std::memset(b.address + b.size - n, b.tag, n);
}

bool TagIntact(const Live& b) {
  size_t n = std::min<size_t>(16, b.size);
  for (size_t k = 0; k < n; ++k)
    if (static_cast<uint8_t>(b.address[k]) != b.tag || static_cast<uint8_t>(b.address[b.size - 1 - k]) != b.tag)
      return false;
  return true;
}

void Release(const Live& b, bool direct, int step) {
  if (!TagIntact(b)) fuzz::Fail("step %d: a live block was overwritten", step);
  int raised = Raised([&] {
    if (direct)
      rt::HeapFreeExact(b.address, b.size);
    else
      rt::HeapFree(b.address, static_cast<int32_t>(b.requested));
  });
  if (raised != 0) fuzz::Fail("step %d: a valid release raised %d", step, raised);
  std::optional<std::pair<size_t, uint32_t>> at = Place(b.address);
  if (!at || !model.MayRelease(at->first, at->second, b.size)) fuzz::Fail("step %d: the model refuses a live block", step);
  model.Release(at->first, at->second, b.size);
  Touch(at->first);
}

// Scripts are cut here: longer ones find nothing that a few shorter ones
// do not, and every step after the first hundreds costs as much.
constexpr int kMaxSteps = 128;

void RunScript(fuzz::ByteReader& in) {
  largeBytes = 0;
  static std::vector<Live> live;  // kept: its storage is reused
  live.clear();
  // The last 64 blocks released, in a circle.
  std::array<std::pair<char*, uint32_t>, 64> released;
  size_t releasedCount = 0, releasedNext = 0;
  for (int step = 0; !in.Empty() && step < kMaxSteps; ++step) {
    StartStep();
    const char* what = "an allocation";
    // Three in eight steps allocate, four release a live block, one tries an
    // invalid release (each of those raises, and a handler's transfer costs
    // as much as a dozen other steps).
    uint8_t op = in.Byte() % 8;
    if (op < 3 || live.empty()) {  // allocate
      bool direct = op == 2;
      int64_t requested = direct ? 8 + 4 * int64_t{in.Below(65)} : SizeFrom(in);
      uint8_t clear = in.Byte() & 1;
      std::optional<uint32_t> size = Model::Normalise(requested);
      if (size && *size > 65536) clear = 0;
      void* variable = reinterpret_cast<void*>(uintptr_t{0x5A5A});
      void* result = nullptr;
      int raised = Raised([&] {
        result = direct ? rt::HeapAllocateExact(static_cast<uint32_t>(requested), clear, &variable)
                        : rt::HeapAllocate(static_cast<int32_t>(requested), clear, &variable);
      });
      if (!size) {
        if (raised != rt::ExcepAllocationFailure) fuzz::Fail("step %d: size %lld raised %d", step, static_cast<long long>(requested), raised);
        continue;
      }
      if (raised != 0) fuzz::Fail("step %d: size %lld raised %d", step, static_cast<long long>(requested), raised);
      if (variable != result) fuzz::Fail("step %d: the variable differs from the result", step);
      heapmodel::ModelPlace place = model.Allocate(*size);
      Touch(place.arena);
      RefreshArenas();
      std::pair<size_t, uint32_t> expected{place.arena, place.offset};
      std::optional<std::pair<size_t, uint32_t>> at = Place(static_cast<char*>(result));
      if (!at || *at != expected)
        fuzz::Fail("step %d: block of %u at arena %zu offset %x, the model gives %zu %x", step, *size,
                   at ? at->first : size_t{999}, at ? at->second : 0, expected.first, expected.second);
      char* block = static_cast<char*>(result);
      if (clear && !AllZero(block, *size)) fuzz::Fail("step %d: a cleared block is not all zero", step);
      Live b{block, requested, *size, static_cast<uint8_t>(step | 1)};
      Tag(b);
      live.push_back(b);
    } else if (op < 7) {  // release a live block
      what = "a release";
      size_t index = in.Below(static_cast<uint32_t>(live.size()));
      Live b = live[index];
      live[index] = live.back();
      live.pop_back();
      Release(b, in.Byte() & 1, step);
      released[releasedNext] = {b.address, b.size};
      releasedNext = (releasedNext + 1) % released.size();
      releasedCount = std::min(releasedCount + 1, released.size());
    } else {  // an invalid release
      char* address = nullptr;
      uint32_t size = 8 + 4 * in.Below(41);
      int onTheStack = 0;
      switch (in.Below(5)) {
        case 0:
          if (releasedCount == 0) continue;
          std::tie(address, size) = released[in.Below(static_cast<uint32_t>(releasedCount))];
          break;
        case 1: {
          size_t i = in.Below(static_cast<uint32_t>(model.arenas.size()));
          uint32_t offset = in.Below(model.arenas[i].top + 64);
          address = rt::ArenaBase(arenas[i]) + offset;
          break;
        }
        case 2: {
          const Live& b = live[in.Below(static_cast<uint32_t>(live.size()))];
          address = b.address;
          size = b.size + 4 * (1 + in.Below(64));
          break;
        }
        case 3:
          address = live[in.Below(static_cast<uint32_t>(live.size()))].address + 1 + in.Below(3);
          break;
        default:
          address = reinterpret_cast<char*>(&onTheStack);
      }
      std::optional<std::pair<size_t, uint32_t>> at = Place(address);
      if (at && model.MayRelease(at->first, at->second, size)) continue;  // a valid release after all
      if (at) Touch(at->first);
      what = "an invalid release";
      bool direct = in.Byte() & 1;
      int raised = Raised([&] {
        if (direct)
          rt::HeapFreeExact(address, size);
        else
          rt::HeapFree(address, static_cast<int32_t>(size));
      });
      if (raised != rt::ExcepPointer) fuzz::Fail("step %d: an invalid release raised %d", step, raised);
    }
    Compare(step, what, false);
  }
  // Everything back, in the order the input left them.
  StartStep();
  for (const Live& b : live) Release(b, false, -1);
  RefreshArenas();
  Compare(-1, "the end of the script", true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  fuzz::OnFuzzStack([&] {
    if (!started) {
      rt::HeapInit();
      RefreshArenas();
      started = true;
    }
    RunScript(in);
  });
  return 0;
}
