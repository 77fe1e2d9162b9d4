/*
 * Checks the stack of temporary strings: the bytes a push lays down, what dropping and popping
 * return, marks, and the errors at its limits. A temporary is a 4-byte descriptor at the lower
 * address followed by its area of characters and zero bytes, and the stack grows towards lower
 * addresses. The tests share the global rt::tempStack, so they run inside test::OnProgramStack and
 * release what they push, by dropping, popping, restoring a mark or through a handler.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/continuing_raises.h"
#include "strings/heap_string.h"
#include "strings/string_layouts.h"
#include "strings/string_temps.h"
#include "strings/temp_stack.h"
#include "support/catch.h"
#include "support/program_stack.h"

namespace {

std::vector<uint8_t> TopBytes(size_t n) {
  return std::vector<uint8_t>(rt::tempStack.top, rt::tempStack.top + n);
}

void Push(const std::string& text) { rt::PushChars(text.data(), static_cast<uint32_t>(text.size())); }

// A literal as compiled code pushes it: its area in 4-byte groups of
// characters, last group first, zero-padded, then the descriptor.
void PushLiteralAsCompiledCode(const std::string& text) {
  uint32_t groups = rt::StringAreaSize(static_cast<uint32_t>(text.size())) / 4;
  // The stack grows downwards, so the last group is reserved first to end up at the highest
  // address. "abcde" has an area of 8: the group "e" with three zeros goes first, then "abcd".
  for (uint32_t g = groups; g-- > 0;) {
    uint8_t group[4] = {};
    // Stops at the end of the text, so the rest of the group keeps its zeros; "abc" even gets a
    // whole second group of zeros.
    for (uint32_t k = 0; k < 4 && g * 4 + k < text.size(); ++k) group[k] = text[g * 4 + k];
    std::memcpy(rt::ReserveTempBytes(4, nullptr), group, 4);
  }
  rt::StoreDescriptor(rt::ReserveTempBytes(4, nullptr),
                      rt::MakeStringDescriptor(static_cast<uint32_t>(text.size())));
}

TEST(StringTemps, LiteralsAreLaidOutByteForByte) {
  test::OnProgramStack([] {
    rt::TempMark before = rt::RecordTempPosition();
    Push("A yellow duck");
    std::vector<uint8_t> expected = {13,  0,   16,  0,   'A', ' ', 'y', 'e', 'l', 'l',
                                     'o', 'w', ' ', 'd', 'u', 'c', 'k', 0,   0,   0};
    EXPECT_EQ(TopBytes(20), expected);
    Push("sl");
    EXPECT_EQ(TopBytes(8), (std::vector<uint8_t>{2, 0, 4, 0, 's', 'l', 0, 0}));
    EXPECT_EQ(rt::DropTemp(), 2u);
    EXPECT_EQ(rt::DropTemp(), 13u);
    // The mark may be null when it is taken before the region exists; after the pushes the empty
    // stack is then at tempStack.upper.
    EXPECT_EQ(rt::RecordTempPosition(), before == nullptr ? rt::tempStack.upper : before);
  });
}

TEST(StringTemps, PushedAndCompiledLiteralsAgree) {
  test::OnProgramStack([] {
    for (std::string text : {"", "a", "ab", "abc", "abcd", "abcde", "A yellow duck", "sl"}) {
      Push(text);
      size_t size = 4 + rt::StringAreaSize(static_cast<uint32_t>(text.size()));
      // The descriptor and the whole area are compared, so the two ways of pushing must agree in
      // the zero bytes too.
      std::vector<uint8_t> pushed = TopBytes(size);
      rt::DropTemp();
      PushLiteralAsCompiledCode(text);
      EXPECT_EQ(TopBytes(size), pushed) << text;
      EXPECT_EQ(rt::DropTemp(), text.size());
    }
  });
}

TEST(StringTemps, TheTwoBytesAfterTheCharactersAreZero) {
  // The area leaves two to five zero bytes: length 2 has area 4, length 3 has area 8.
  struct Case {
    uint32_t length, area;
  } cases[] = {{0, 4}, {1, 4},  {2, 4},   {3, 8},       {4, 8},         {5, 8},
               {6, 8}, {7, 12}, {13, 16}, {16, 20},  {17, 20},      {32, 36},
               {33, 36}, {64, 68}, {65, 68}, {4096, 4100}, {10001, 10004}, {65530, 65532}};
  test::OnProgramStack([&] {
    for (const Case& c : cases) {
      std::string text(c.length, '\xEE');  // no zero among the characters
      // Leave garbage where the temporary will lie.
      std::memset(rt::ReserveTempBytes(70000, nullptr), 0x77, 70000);
      rt::ReleaseTempBytes(70000);
      uint8_t* before = rt::RecordTempPosition();
      Push(text);
      const uint8_t* top = rt::tempStack.top;
      uint32_t d = rt::LoadDescriptor(top);
      EXPECT_EQ(rt::DescriptorCount(d), c.length);
      EXPECT_EQ(rt::DescriptorArea(d), c.area) << c.length;
      // No gap may lie between the temporary and what was on the stack before.
      EXPECT_EQ(top + 4 + c.area, before) << c.length;
      EXPECT_EQ(std::memcmp(top + 4, text.data(), c.length), 0);
      for (uint32_t k = c.length; k < c.area; ++k) EXPECT_EQ(top[4 + k], 0) << c.length << " at " << k;
      EXPECT_EQ(rt::DropTemp(), c.length);
      EXPECT_EQ(rt::RecordTempPosition(), before);
    }
  });
}

TEST(StringTemps, ATemporaryIsAHeapStringSeenFromItsFirstCharacter) {
  test::OnProgramStack([] {
    Push("A yellow duck");
    const uint8_t* first = rt::tempStack.top + 4;
    EXPECT_EQ(rt::HeapStringCapacity(first), 13u);
    // Capacity 13 puts the free count in the two bytes after the characters; they are zero in a
    // temporary, so the length comes out as 13 - 0.
    EXPECT_EQ(rt::HeapStringLength(first), 13u);
    rt::DropTemp();
  });
}

TEST(StringTemps, PopToCharAndShortStrings) {
  test::OnProgramStack([] {
    rt::TempMark before = rt::RecordTempPosition();
    Push("");
    // An empty string yields a blank, and a longer one its first character; both pops release the
    // temporary, as the final comparison of positions shows.
    EXPECT_EQ(rt::PopToChar(), ' ');
    Push("xyz");
    EXPECT_EQ(rt::PopToChar(), 'x');
    const uint8_t name[] = {6, 'K', 'Z', 'F', 'I', 'L', '1'};
    rt::PushShortString(name);
    // The length byte becomes the descriptor's count; 6 characters need an area of 8.
    EXPECT_EQ(TopBytes(12), (std::vector<uint8_t>{6, 0, 8, 0, 'K', 'Z', 'F', 'I', 'L', '1', 0, 0}));
    const uint8_t empty[] = {0};
    rt::PushShortString(empty);
    EXPECT_EQ(rt::DropTemp(), 0u);
    EXPECT_EQ(rt::DropTemp(), 6u);
    uint8_t* now = rt::RecordTempPosition();
    EXPECT_EQ(now, before == nullptr ? rt::tempStack.upper : before);
  });
}

TEST(StringTemps, RestoringARecordedPositionReleasesEverythingAbove) {
  test::OnProgramStack([] {
    Push("older");
    rt::TempMark mark = rt::RecordTempPosition();
    Push("one");
    Push("two");
    rt::RestoreTempPosition(mark);
    // The count 5 is that of "older", so "one" and "two" are gone.
    EXPECT_EQ(rt::DropTemp(), 5u);
  });
}

TEST(StringTemps, TemporariesBeyondTheSixteenBitFieldsAreRefused) {
  std::string text(70000, 'q');
  // 65530 is the largest count: its area is 65532, while 65531 would need 65536, which no longer
  // fits in 16 bits.
  std::string justTooLong(65531, 'q');
  test::OnProgramStack([&] {
    rt::TempMark before = rt::RecordTempPosition();
    test::Caught c = test::Protect([&] { Push(justTooLong); });
    EXPECT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepLocalLimit);
    EXPECT_EQ(c.qualifier, rt::ExcepStringSizeError);
    EXPECT_EQ(c.severity, 0);
    EXPECT_EQ(rt::RecordTempPosition(), before);  // nothing was pushed
    // When the program continues the temporary holds what fits.
    test::ContinuingRaises continuing;
    Push(text);
    EXPECT_EQ(test::LastTrapped().code, rt::ExcepLocalLimit);
    // The information is the length asked for, not the 65530 characters that were kept.
    EXPECT_EQ(test::LastTrapped().information, 70000);
    uint32_t d = rt::LoadDescriptor(rt::tempStack.top);
    EXPECT_EQ(rt::DescriptorCount(d), 65530u);
    EXPECT_EQ(rt::DescriptorArea(d), 65532u);
    EXPECT_EQ(rt::tempStack.top[4 + 65530], 0);
    EXPECT_EQ(rt::DropTemp(), 65530u);
  });
}

TEST(StringTemps, TheLastBytesOfTheStackCanBeReserved) {
  test::OnProgramStack([] {
    rt::TempMark before = rt::RecordTempPosition();
    Push("");  // the region exists from here on
    auto room = static_cast<uint32_t>(rt::tempStack.top - rt::tempStack.lower);
    // Reserving exactly the room left must succeed and bring the top to lower; four bytes more
    // must raise.
    EXPECT_FALSE(test::Protect([&] { rt::ReserveTempBytes(room, nullptr); }).taken);
    EXPECT_EQ(rt::RecordTempPosition(), rt::tempStack.lower);
    test::Caught c = test::Protect([] { rt::ReserveTempBytes(4, nullptr); });
    EXPECT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepStackOverflow);
    // The whole region is reserved by now; restoring the mark gives it back.
    rt::RestoreTempPosition(before);
  });
}

TEST(StringTemps, AnExhaustedStackRaisesStackOverflow) {
  std::string text(60000, 'o');
  test::OnProgramStack([&] {
    rt::TempMark before = rt::RecordTempPosition();
    int pushed = 0;
    test::Caught c = test::Protect([&] {
      for (;;) {
        Push(text);
        ++pushed;
      }
    });
    EXPECT_TRUE(c.taken);
    EXPECT_EQ(c.code, rt::ExcepStackOverflow);
    EXPECT_EQ(c.severity, 1);
    // One push takes 4 + 60004 = 60008 bytes of a 1 MiB region, so 17 fit and the eighteenth
    // raises; the integer division drops the remainder.
    EXPECT_EQ(pushed, (1024 * 1024) / (4 + 60004));
    // The handler's position was restored: the stack is usable again.
    EXPECT_EQ(rt::RecordTempPosition(), before);
    Push("again");
    EXPECT_EQ(rt::DropTemp(), 5u);
  });
}

}  // namespace
