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

std::vector<rt::HeapArena*> Arenas() {
  std::vector<rt::HeapArena*> arenas;
  for (rt::HeapArena* a = rt::heapFirstArena; a != nullptr; a = rt::NextArena(a)) arenas.push_back(a);
  return arenas;
}

// The arena and offset of an address in the used part of an arena.
std::optional<std::pair<size_t, uint32_t>> Place(const char* address) {
  std::vector<rt::HeapArena*> real = Arenas();
  for (size_t i = 0; i < real.size() && i < model.arenas.size(); ++i) {
    const char* base = rt::ArenaBase(real[i]);
    if (address >= base && address < base + kEnd)
      return std::pair{i, static_cast<uint32_t>(address - base)};
  }
  return std::nullopt;
}

using Snapshot = std::vector<std::array<uint32_t, 8>>;
Snapshot Headers() {
  Snapshot s;
  for (rt::HeapArena* a : Arenas()) {
    std::array<uint32_t, 8> h;
    std::memcpy(h.data(), a, sizeof h);
    s.push_back(h);
  }
  return s;
}

void Compare(int step) {
  std::vector<rt::HeapArena*> real = Arenas();
  if (real.size() != model.arenas.size()) fuzz::Fail("step %d: %zu arenas, the model has %zu", step, real.size(), model.arenas.size());
  for (size_t i = 0; i < real.size(); ++i) {
    const ModelArena& m = model.arenas[i];
    const rt::HeapArena& r = *real[i];
    if (r.top != m.top || r.rover != m.rover || r.freeBytes != m.freeBytes || r.commitMark != m.commitMark ||
        r.end != kEnd)
      fuzz::Fail("step %d arena %zu: top %x rover %x free %x commit %x, the model has %x %x %x %x", step, i, r.top,
                 r.rover, r.freeBytes, r.commitMark, m.top, m.rover, m.freeBytes, m.commitMark);
    auto expected = m.free.begin();
    for (uint32_t node = rt::NodeNext(real[i], rt::kSentinel); node != rt::kSentinel;
         node = rt::NodeNext(real[i], node), ++expected) {
      if (expected == m.free.end() || expected->first != node || expected->second != rt::NodeSize(real[i], node))
        fuzz::Fail("step %d arena %zu: the free list differs at node %x", step, i, node);
    }
    if (expected != m.free.end()) fuzz::Fail("step %d arena %zu: the free list ends early", step, i);
  }
}

// What an operation raised: 0 for nothing, else the code.
template <class F>
int Raised(F&& operation) {
  test::Caught c = test::Protect(operation);
  return c.taken ? c.code : 0;
}

int64_t SizeFrom(fuzz::ByteReader& in) {
  static const int64_t specials[] = {0, 1, 8, 9, 12, 16, -1, -100, INT_MIN, 0xFFFFE0, 0xFFFFE1, INT_MAX};
  switch (in.Below(8)) {
    case 0: return specials[in.Below(std::size(specials))];
    case 1: return 129 + in.Below(4096 - 128);
    case 2: return 4097 + in.Below(65536 - 4096);
    case 3: return in.Below(4) == 0 ? (1 << 20) + in.Below(6 << 20) : 1 + in.Below(128);
    default: return 1 + in.Below(128);
  }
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
}

void RunScript(fuzz::ByteReader& in) {
  std::vector<Live> live;
  std::vector<std::pair<char*, uint32_t>> released;
  for (int step = 0; !in.Empty() && step < 2000; ++step) {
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
      std::pair<size_t, uint32_t> expected{place.arena, place.offset};
      std::optional<std::pair<size_t, uint32_t>> at = Place(static_cast<char*>(result));
      if (!at || *at != expected)
        fuzz::Fail("step %d: block of %u at arena %zu offset %x, the model gives %zu %x", step, *size,
                   at ? at->first : size_t{999}, at ? at->second : 0, expected.first, expected.second);
      char* block = static_cast<char*>(result);
      if (clear)
        for (uint32_t k = 0; k < *size; ++k)
          if (block[k] != 0) fuzz::Fail("step %d: a cleared block holds %d at %u", step, block[k], k);
      Live b{block, requested, *size, static_cast<uint8_t>(step | 1)};
      Tag(b);
      live.push_back(b);
    } else if (op < 6) {  // release a live block
      size_t index = in.Below(static_cast<uint32_t>(live.size()));
      Live b = live[index];
      live[index] = live.back();
      live.pop_back();
      Release(b, in.Byte() & 1, step);
      released.emplace_back(b.address, b.size);
      if (released.size() > 64) released.erase(released.begin());
    } else {  // an invalid release
      char* address = nullptr;
      uint32_t size = 8 + 4 * in.Below(41);
      int onTheStack = 0;
      switch (in.Below(5)) {
        case 0:
          if (released.empty()) continue;
          std::tie(address, size) = released[in.Below(static_cast<uint32_t>(released.size()))];
          break;
        case 1: {
          size_t i = in.Below(static_cast<uint32_t>(model.arenas.size()));
          uint32_t offset = in.Below(model.arenas[i].top + 64);
          address = rt::ArenaBase(Arenas()[i]) + offset;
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
      Snapshot before = Headers();
      bool direct = in.Byte() & 1;
      int raised = Raised([&] {
        if (direct)
          rt::HeapFreeExact(address, size);
        else
          rt::HeapFree(address, static_cast<int32_t>(size));
      });
      if (raised != rt::ExcepPointer) fuzz::Fail("step %d: an invalid release raised %d", step, raised);
      if (Headers() != before) fuzz::Fail("step %d: an invalid release changed an arena header", step);
    }
    Compare(step);
  }
  // Everything back, in the order the input left them.
  for (const Live& b : live) Release(b, false, -1);
  Compare(-1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ByteReader in(data, size);
  fuzz::OnFuzzStack([&] {
    if (!started) {
      rt::HeapInit();
      started = true;
    }
    RunScript(in);
  });
  return 0;
}
