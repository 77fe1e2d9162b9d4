// What the sanitizer build lets code touch in the runtime's own memory: in an
// arena only the blocks handed out (and the header), on the temporary stack
// only the temporaries.  The shadow is compared with the heap model granule
// by granule; programs that overrun a block, read a released one, write
// above the carved part or below the newest temporary must die with the
// sanitizer's report.  Other builds poison nothing: there the cases that need
// the shadow are skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "heap_fixture.h"
#include "heap_model.h"
#include "platform/sanitizer_hooks.h"
#include "strings/compiled_temps.h"
#include "strings/temp_results.h"
#include "strings/temp_support.h"
#include "strings/value_parameters.h"
#include "support/process.h"

#if defined(RT_ASAN)
#include <sanitizer/asan_interface.h>
#endif

namespace heaptest {
namespace {

using heapmodel::Model;
using heapmodel::ModelArena;
using heapmodel::ModelPlace;

#if defined(RT_ASAN)
constexpr bool kPoisoned = true;
bool Open(const void* at) { return __asan_address_is_poisoned(at) == 0; }
#else
constexpr bool kPoisoned = false;
bool Open(const void*) { return true; }
#endif

#define SKIP_UNLESS_POISONED() \
  if (!kPoisoned) GTEST_SKIP() << "only the sanitizer build poisons the runtime's memory"

// --- Programs that touch what is not handed out -----------------------------

TEST(Poisoning, AProgramTouchingOnlyWhatIsHandedOutEndsCleanly) {
  test::ProcessResult r = test::RunProcess({test::BinPath("heap_misuse"), "none"});
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.error, "");
}

TEST(Poisoning, TouchingWhatIsNotHandedOutIsReported) {
  SKIP_UNLESS_POISONED();
  struct Case {
    const char* name;
    const char* access;
  } cases[] = {{"overrun-into-free", "WRITE of size 1"},   {"overrun-mid-granule", "WRITE of size 1"},
               {"read-released", "READ of size 1"},        {"write-tail", "WRITE of size 1"},
               {"below-temp-top", "WRITE of size 1"}};
  for (const Case& c : cases) {
    test::ProcessResult r = test::RunProcess({test::BinPath("heap_misuse"), c.name});
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_NE(r.exitCode, 3) << c.name << ": the blocks were not placed as the case needs";
    EXPECT_NE(r.error.find("ERROR: AddressSanitizer: use-after-poison"), std::string::npos)
        << c.name << "\n" << r.error;
    EXPECT_NE(r.error.find(c.access), std::string::npos) << c.name << "\n" << r.error;
  }
}

// --- The shadow of an arena against the model ------------------------------

// Whether the 4-byte unit at `offset` of a model arena is handed out (the
// header counts as handed out: the heap keeps it open).
bool HandedOut(const ModelArena& m, uint32_t offset) {
  if (offset < heapmodel::kFirstBlock) return true;
  if (offset >= m.top) return false;
  auto above = m.free.upper_bound(offset);
  return above == m.free.begin() || std::prev(above)->first + std::prev(above)->second <= offset;
}

// A granule is open in its lower half when either half is handed out, in its
// upper half when that one is: bytes 0 and 3, 4 and 7 of each granule in
// [from, to) of the arena's committed part must agree.
::testing::AssertionResult ShadowAgrees(const char* base, const ModelArena& m, uint32_t from, uint32_t to) {
  to = std::min(to, m.commitMark);
  for (uint32_t g = from & ~7u; g < to; g += 8) {
    bool low = HandedOut(m, g), high = HandedOut(m, g + 4);
    const bool expected[8] = {low || high, low || high, low || high, low || high, high, high, high, high};
    for (uint32_t k : {0u, 3u, 4u, 7u})
      if (Open(base + g + k) != expected[k])
        return ::testing::AssertionFailure() << "byte " << std::hex << g + k << " is "
                                             << (expected[k] ? "poisoned" : "open");
  }
  return ::testing::AssertionSuccess();
}

class PoisonedHeap : public HeapTest {
 protected:
  Model model_;

  ::testing::AssertionResult Agrees(uint32_t from = 0, uint32_t to = UINT32_MAX) {
    std::vector<rt::HeapArena*> real = Arenas();
    if (real.size() != model_.arenas.size()) return ::testing::AssertionFailure() << "arena count";
    for (size_t i = 0; i < real.size(); ++i) {
      ::testing::AssertionResult r = ShadowAgrees(rt::ArenaBase(real[i]), model_.arenas[i], from, to);
      if (!r) return r << " in arena " << i;
    }
    return ::testing::AssertionSuccess();
  }

  char* Take(uint32_t size, bool exact = false, uint8_t clear = 0) {
    void* block = exact ? rt::HeapAllocateExact(size, clear, nullptr)
                        : rt::HeapAllocate(static_cast<int32_t>(size), clear, nullptr);
    ModelPlace expected = model_.Allocate(*Model::Normalise(size));
    EXPECT_EQ(Locate(block), (Place{static_cast<int>(expected.arena), expected.offset}));
    std::memset(block, 0x5A, *Model::Normalise(size));  // every byte handed out may be written
    return static_cast<char*>(block);
  }

  void Give(char* block, uint32_t size) {
    Place p = Locate(block);
    model_.Release(static_cast<size_t>(p.arena), p.offset, size);
    rt::HeapFree(block, static_cast<int32_t>(size));
  }
};

// The granules shared by neighbours, one case each: the shadow follows the
// rule above, and the one place it cannot be exact is open.
TEST_F(PoisonedHeap, SharedGranulesFollowTheirUpperHalf) {
  SKIP_UNLESS_POISONED();
  OnFreshHeap([&] {
    model_ = Model{};
    char* a = Take(12);  // 0x20, ending mid-granule, next to the carved part's end
    EXPECT_TRUE(Agrees());
    EXPECT_TRUE(Open(a + 11));
    EXPECT_FALSE(Open(a + 12));
    char* b = Take(12);  // 0x2C, starting mid-granule beside a handed-out block
    char* c = Take(12);  // 0x38
    char* d = Take(12);  // 0x44
    Take(8);             // 0x50
    EXPECT_EQ(d, a + 36);
    EXPECT_TRUE(Agrees());
    Give(b, 12);  // the granule shared with a stays open in a's half only
    EXPECT_TRUE(Agrees());
    EXPECT_TRUE(Open(a + 11));
    EXPECT_FALSE(Open(b));
    Give(c, 12);  // free below d, which starts mid-granule: the blind spot
    EXPECT_TRUE(Agrees());
    EXPECT_FALSE(Open(c));
    EXPECT_TRUE(Open(c + 8));
    Give(a, 12);  // merged with the free block above
    EXPECT_TRUE(Agrees());
    Give(d, 12);  // merged with the free block below: their shared granule is poisoned whole
    EXPECT_TRUE(Agrees());
    EXPECT_EQ(FreeBlocks(Arenas()[0]), (FreeList{{0x20, 48}}));
    for (uint32_t k = 0; k < 48; ++k) EXPECT_FALSE(Open(a + k)) << k;
    char* e = Take(36, true);  // split: the upper 36 bytes, starting mid-granule
    EXPECT_EQ(e, a + 12);
    EXPECT_TRUE(Agrees());
    char* f = Take(4096 + 20);  // carved across the commit mark
    EXPECT_TRUE(Agrees());
    EXPECT_TRUE(Open(f + 4096 + 19));
    EXPECT_FALSE(Open(f + 4096 + 20));
  });
}

// Random allocations and releases, valid and not, with the shadow compared
// with the model around every block touched and everywhere now and then.
class PoisonedHeapModel : public PoisonedHeap, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(PoisonedHeapModel, TheShadowFollowsEveryBlock) {
  SKIP_UNLESS_POISONED();
  std::mt19937 random(GetParam());
  auto pick = [&](uint32_t low, uint32_t high) { return std::uniform_int_distribution<uint32_t>(low, high)(random); };
  OnFreshHeap([&] {
    model_ = Model{};
    struct Block {
      char* address;
      uint32_t size;
    };
    std::vector<Block> live, released;
    for (int step = 0; step < 4000; ++step) {
      uint32_t choice = pick(0, 99);
      Block touched{};
      if (live.empty() || choice < 50) {
        uint32_t r = pick(0, 99);
        uint32_t size = r < 70 ? pick(1, 160) : r < 95 ? pick(161, 3000) : pick(3001, 20000);
        bool exact = pick(0, 2) == 0;
        if (exact) size = *Model::Normalise(size);
        touched = {Take(size, exact, static_cast<uint8_t>(pick(0, 1))), *Model::Normalise(size)};
        live.push_back(touched);
      } else if (choice < 95 || released.empty()) {
        size_t index = pick(0, static_cast<uint32_t>(live.size() - 1));
        touched = live[index];
        live[index] = live.back();
        live.pop_back();
        Give(touched.address, touched.size);
        released.push_back(touched);
      } else {
        // A block released before and not handed out again: refused, and
        // nothing in the shadow changes.
        touched = released[pick(0, static_cast<uint32_t>(released.size() - 1))];
        Place p = Locate(touched.address);
        if (model_.MayRelease(static_cast<size_t>(p.arena), p.offset, touched.size)) continue;
        Raised raised = Outcome([&] { rt::HeapFree(touched.address, static_cast<int32_t>(touched.size)); });
        ASSERT_EQ(raised, Exception(rt::ExcepPointer, 0, 0)) << "step " << step;
      }
      uint32_t offset = Locate(touched.address).offset;
      ASSERT_TRUE(Agrees(offset >= 16 ? offset - 16 : 0, offset + touched.size + 16)) << "step " << step;
      if (step % 200 == 0) {
        ASSERT_TRUE(Agrees()) << "step " << step;
      }
    }
    ASSERT_TRUE(Agrees());
  });
}

INSTANTIATE_TEST_SUITE_P(Seeds, PoisonedHeapModel, ::testing::Values(1u, 2u, 3u));

// --- The temporary stack ----------------------------------------------------

// Everything from the top up is open; below it everything is poisoned but the
// granule that holds the top when the top lies in its middle.
::testing::AssertionResult OnlyTemporariesOpen() {
  const uint8_t* top = rt::tempStack.top != nullptr ? rt::tempStack.top : rt::tempStack.upper;
#if defined(RT_ASAN)
  if (const void* at = __asan_region_is_poisoned(const_cast<uint8_t*>(top), rt::tempStack.upper - top))
    return ::testing::AssertionFailure() << "a temporary's byte is poisoned at top + "
                                         << static_cast<const uint8_t*>(at) - top;
#endif
  const uint8_t* granule = top - reinterpret_cast<uintptr_t>(top) % 8;
  const uint8_t* lowest = top - std::min<ptrdiff_t>(1024, top - rt::tempStack.lower);
  for (const uint8_t* at = lowest; at < top; ++at)
    if (Open(at) != (at >= granule))
      return ::testing::AssertionFailure() << "top - " << top - at << " is " << (Open(at) ? "open" : "poisoned");
  if (top > rt::tempStack.lower && Open(rt::tempStack.lower))
    return ::testing::AssertionFailure() << "the lowest byte is open";
  return ::testing::AssertionSuccess();
}

TEST(PoisonedTempStack, OnlyTheTemporariesAreOpen) {
  SKIP_UNLESS_POISONED();
  test::OnProgramStack([] {
    rt::TempMark start = rt::RecordTempPosition();
    using stringtest::Push;
    stringtest::WithMarker(stringtest::kChecksOff, [] {
      // Tops at both halves of a granule: lengths 0 to 9 reserve 8 or 12 bytes.
      for (uint32_t length = 0; length < 10; ++length) {
        Push(std::string(length, 'x'));
        EXPECT_TRUE(OnlyTemporariesOpen()) << "pushed " << length;
      }
      for (int k = 0; k < 10; ++k) {
        rt::DropTemp();
        EXPECT_TRUE(OnlyTemporariesOpen()) << "dropped " << k;
      }
      struct Step {
        const char* name;
        void (*run)();
      } steps[] = {
          {"a word pushed", [] { rt::PushTempWord(0); }},
          {"concatenated",
           [] {
             Push("right");
             Push("left part ");
             rt::ConcatTemps();
           }},
          {"trimmed",
           [] {
             Push("blanks      ");
             rt::TrimRight();
           }},
          {"tail taken",
           [] {
             Push("0123456789abcdef");
             rt::TailSubstring(13);
           }},
          {"shrunk to a value",
           [] {
             Push(std::string(40, 'v'));
             rt::TempToCharArray(6);
           }},
          {"grown to a value",
           [] {
             Push("v");
             rt::TempToBoundedValue(30);
           }},
      };
      for (const Step& s : steps) {
        rt::TempMark mark = rt::RecordTempPosition();
        Push("below");
        s.run();
        EXPECT_TRUE(OnlyTemporariesOpen()) << s.name;
        rt::RestoreTempPosition(mark);
        EXPECT_TRUE(OnlyTemporariesOpen()) << s.name << ", restored";
      }
    });
    rt::RestoreTempPosition(start);
    EXPECT_TRUE(OnlyTemporariesOpen()) << "emptied";
  });
}

// The stack filled to its lowest byte: a position there is a position too.
TEST(PoisonedTempStack, AFullStackRestoredToItsLowestByteIsOpen) {
  SKIP_UNLESS_POISONED();
  test::OnProgramStack([] {
    rt::TempMark start = rt::RecordTempPosition();
    rt::ReserveTempBytes(4, nullptr);  // the region exists from here on
    rt::ReserveTempBytes(static_cast<uint32_t>(rt::tempStack.top - rt::tempStack.lower), nullptr);
    rt::TempMark full = rt::RecordTempPosition();
    ASSERT_EQ(full, rt::tempStack.lower);
    EXPECT_TRUE(OnlyTemporariesOpen()) << "full";
    rt::ReleaseTempBytes(64);
    EXPECT_TRUE(OnlyTemporariesOpen()) << "released";
    rt::RestoreTempPosition(full);
    EXPECT_TRUE(OnlyTemporariesOpen()) << "restored to the lowest byte";
    rt::RestoreTempPosition(start);
    EXPECT_TRUE(OnlyTemporariesOpen()) << "emptied";
  });
}

}  // namespace
}  // namespace heaptest
