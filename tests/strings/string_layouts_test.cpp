/*
 * Pins down the byte layouts of strings: the area size and descriptor of a temporary or heap
 * string, bounded strings with their trailing free count, and blank-padded character arrays. The
 * tests fill raw memory, store through the runtime and compare the bytes, so a change of layout
 * shows up here even if storing and reading still agree with each other.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "strings/heap_string.h"
#include "strings/string_layouts.h"

namespace {

TEST(StringLayouts, AreaSizeIsCountPlusFiveRoundedDown) {
  // The area is (count + 5) with its low two bits cleared, which leaves room for at least two
  // bytes after the characters: 13 gives 18, then 16.
  struct Case {
    uint32_t count, area;
  } cases[] = {{0, 4}, {1, 4}, {2, 4}, {3, 8}, {4, 8}, {7, 12}, {13, 16}, {14, 16}, {65530, 65532}};
  for (const Case& c : cases) {
    EXPECT_EQ(rt::StringAreaSize(c.count), c.area) << c.count;
    uint32_t d = rt::MakeStringDescriptor(c.count);
    EXPECT_EQ(rt::DescriptorCount(d), c.count);
    EXPECT_EQ(rt::DescriptorArea(d), c.area);
  }
  // Little-endian bytes: count low, count high, area low, area high.
  uint8_t bytes[4];
  rt::StoreDescriptor(bytes, rt::MakeStringDescriptor(13));
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{13, 0, 16, 0}));
}

TEST(StringLayouts, StorageThatIsAllZeroIsAFullStringOfNuls) {
  rt::BoundedString<20> s;
  std::memset(&s, 0, sizeof s);
  // Twenty characters and a two-byte free count; the length is the capacity less the free count,
  // here 20 - 0.
  EXPECT_EQ(sizeof s, 22u);
  EXPECT_EQ(s.Length(), 20u);
}

TEST(StringLayouts, StoringWritesTheCharactersANulAndTheFreeCount) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;  // the whole BoundedString<5> after the store over 0xEE
  } cases[] = {
      {"", {0, 0xEE, 0xEE, 0xEE, 0xEE, 5, 0}},
      {"ab", {'a', 'b', 0, 0xEE, 0xEE, 3, 0}},
      {"abcd", {'a', 'b', 'c', 'd', 0, 1, 0}},
      {"abcde", {'a', 'b', 'c', 'd', 'e', 0, 0}},    // the NUL fell on the free count
      {"abcdefg", {'a', 'b', 'c', 'd', 'e', 0, 0}},  // cut to the capacity
  };
  for (const Case& c : cases) {
    rt::BoundedString<5> s;
    std::memset(&s, 0xEE, sizeof s);
    s.Store(c.text, static_cast<uint32_t>(std::strlen(c.text)));
    std::vector<uint8_t> bytes(reinterpret_cast<uint8_t*>(&s), reinterpret_cast<uint8_t*>(&s) + sizeof s);
    EXPECT_EQ(bytes, c.bytes) << c.text;
    EXPECT_EQ(s.Length(), std::min<size_t>(5, std::strlen(c.text)));
  }
}

TEST(StringLayouts, AFreeCountAboveTheCapacityReadsAsEmpty) {
  rt::BoundedString<3> s;
  std::memset(&s, 0, sizeof s);
  // Taking 4 from the capacity of 3 would go below zero, so Length has to give 0 instead.
  s.freeCount[0] = 4;
  EXPECT_EQ(s.Length(), 0u);
  s.freeCount[0] = 0;
  s.freeCount[1] = 1;  // 256
  EXPECT_EQ(s.Length(), 0u);
}

TEST(StringLayouts, OddCapacitiesKeepTheFreeCountUnaligned) {
  // The free count of capacity 13 lies at offset 13; in an array of such
  // strings every one follows the last without padding.
  rt::BoundedString<13> strings[3];
  // Three times 13 + 2 bytes.
  EXPECT_EQ(sizeof strings, 45u);
  for (int i = 0; i < 3; ++i) strings[i].Store("x", 1);
  EXPECT_EQ(strings[2].FreeCount(), 12);
  // The two bytes before strings[1] are the free count of strings[0]; its low byte is 13 - 1 = 12.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(&strings[1])[-2], 12);
}

TEST(StringLayouts, HeapStringsAreReadFromTheirDescriptor) {
  // descriptor (13, 16), then a BoundedString of capacity 13 holding "hello"
  alignas(4) uint8_t block[20] = {};
  rt::StoreDescriptor(block, rt::MakeStringDescriptor(13));
  uint8_t* first = block + 4;
  rt::StoreBoundedString(first, 13, "hello", 5);
  EXPECT_EQ(rt::HeapStringCapacity(first), 13u);
  EXPECT_EQ(rt::HeapStringLength(first), 5u);
  EXPECT_EQ(first[5], 0);
  // The free count follows the 13 places, and its low byte is 13 - 5 = 8.
  EXPECT_EQ(first[13], 8);
}

TEST(StringLayouts, CharArraysArePaddedWithBlanks) {
  rt::CharArray<6> a;
  rt::StoreCharArray(a.characters, 6, "abc", 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.characters), 6), "abc   ");
  rt::StoreCharArray(a.characters, 6, "abcdefgh", 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(a.characters), 6), "abcdef");
}

}  // namespace
