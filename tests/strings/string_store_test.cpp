/*
 * Stores temporaries, character runs and single characters into destinations of fixed width and
 * checks what is written, what stays untouched and how an overflow is reported. StoreUnder runs a
 * store in one of three modes: check off, raise taken by a handler, raise continued. Three
 * parameterised tests share kStoreCases and run each case in all modes. The later tests chain the
 * steps of a whole store: PopToString or CopyChars yields a StringDestination with the next place
 * and the free count, which EndBoundedStore or PadWithBlanks then completes.
 */
#include "strings/string_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "strings/short_moves.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"
#include "temp_support.h"

namespace {

using stringtest::Beyond;
using stringtest::CheckMode;
using stringtest::Push;

// Destinations start out filled with this value and mostly have kGuard more bytes than their
// width, so a write past the end shows as a changed byte.
constexpr uint8_t kUnwritten = 0xEE;
constexpr uint32_t kGuard = 8;

// Runs `store` under the mode; returns whether the overflow was raised, and
// for CheckMode::Taken whether the handler took it.
template <class F>
bool StoreUnder(CheckMode mode, F&& store, bool* taken) {
  *taken = false;
  if (mode == CheckMode::Off) {
    test::ContinuingRaises continuing;  // any raise would be recorded
    stringtest::WithMarker(stringtest::kChecksOff, store);
    return test::LastTrapped().count > 0;
  }
  // The raise is recorded and returns, so the store goes on and cuts the text; one overflow must
  // give exactly one raise.
  if (mode == CheckMode::Continued) {
    test::ContinuingRaises continuing;
    stringtest::WithMarker(stringtest::kOverflowCheck, store);
    if (test::LastTrapped().count == 0) return false;
    EXPECT_EQ(test::LastTrapped().count, 1);
    EXPECT_EQ(test::LastTrapped().code, rt::ExcepStringOverflow);
    EXPECT_EQ(test::LastTrapped().qualifier, rt::ExcepNoQualifier);
    EXPECT_EQ(test::LastTrapped().severity, 0);
    return true;
  }
  // Here the raise leaves the store, so only this mode sets *taken; callers then check that
  // nothing changed instead of what was copied.
  test::Caught c = test::Protect([&] { stringtest::WithMarker(stringtest::kOverflowCheck, store); });
  if (!c.taken) return false;
  EXPECT_EQ(c.code, rt::ExcepStringOverflow);
  EXPECT_EQ(c.qualifier, rt::ExcepNoQualifier);
  *taken = true;
  return true;
}

const CheckMode kModes[] = {CheckMode::Off, CheckMode::Taken, CheckMode::Continued};

// A text and the number of characters its destination can take. Widths stay at 255 or below
// because PopToShortString takes the width as one byte.
struct StoreCase {
  std::string text;
  uint32_t width;
};

const StoreCase kStoreCases[] = {
    {"", 0},
    {"", 5},
    {"sl", 2},
    {"s", 2},
    {"abc", 2},
    {"1234567890123456789012345", 20},
    {"x", 0},
    {"exactly twenty chars", 20},
    {std::string(300, 'z'), 255},
    {"short", 255},
    {"seven c", 255},
    {"eight ch", 8},
    {"sixteen characts", 255},
    {"seventeen charact", 16},
    {std::string(33, 'q'), 40},
    {std::string(65, 'r'), 64},
};

class PopToString : public testing::TestWithParam<StoreCase> {};

TEST_P(PopToString, CopiesWhatFitsAndReleasesTheTemporary) {
  const StoreCase& c = GetParam();
  // 25 digits into width 20 give fits 20, with next 20 bytes on and free 0; "short" into 255 gives
  // fits 5 and free 250.
  uint32_t fits = std::min<uint32_t>(static_cast<uint32_t>(c.text.size()), c.width);
  bool overflows = c.text.size() > c.width;
  test::OnProgramStack([&] {
    for (CheckMode mode : kModes) {
      SCOPED_TRACE(stringtest::ModeName(mode));
      std::vector<uint8_t> destination(c.width + kGuard, kUnwritten);
      // Made before the push, because start() is the position the temporary stack must come back
      // to.
      Beyond beyond;
      Push(c.text);
      const uint8_t* pushed = rt::tempStack.top;
      rt::StringDestination end{};
      bool taken;
      bool raised = StoreUnder(
          mode, [&] { end = rt::PopToString(destination.data(), c.width); }, &taken);
      EXPECT_EQ(raised, overflows && mode != CheckMode::Off);
      EXPECT_TRUE(beyond.Untouched());
      if (taken) {
        // Raised before copying: nothing written, the temporary still there.
        EXPECT_EQ(destination, std::vector<uint8_t>(c.width + kGuard, kUnwritten));
        EXPECT_EQ(rt::tempStack.top, pushed);
        // The raise left the temporary in place, so it is dropped here before the next mode pushes
        // its own.
        rt::DropTemp();
        continue;
      }
      EXPECT_EQ(std::string(destination.begin(), destination.begin() + fits), c.text.substr(0, fits));
      // No NUL and no blanks follow the text: completing the destination is left to
      // EndBoundedStore or PadWithBlanks.
      for (uint32_t k = fits; k < destination.size(); ++k) EXPECT_EQ(destination[k], kUnwritten) << k;
      EXPECT_EQ(end.next, destination.data() + fits);
      EXPECT_EQ(end.free, c.width - fits);
      EXPECT_EQ(rt::tempStack.top, beyond.start());  // the temporary is released
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, PopToString, testing::ValuesIn(kStoreCases));

class PopToShortString : public testing::TestWithParam<StoreCase> {};

TEST_P(PopToShortString, WritesTheLengthByteAndWhatFits) {
  const StoreCase& c = GetParam();
  uint32_t fits = std::min<uint32_t>(static_cast<uint32_t>(c.text.size()), c.width);
  bool overflows = c.text.size() > c.width;
  test::OnProgramStack([&] {
    for (CheckMode mode : kModes) {
      SCOPED_TRACE(stringtest::ModeName(mode));
      std::vector<uint8_t> target(1 + c.width + kGuard, kUnwritten);
      Beyond beyond;
      Push(c.text);
      bool taken;
      bool raised = StoreUnder(
          mode, [&] { rt::PopToShortString(target.data(), static_cast<uint8_t>(c.width)); }, &taken);
      EXPECT_EQ(raised, overflows && mode != CheckMode::Off);
      if (taken) {
        EXPECT_EQ(target[0], kUnwritten);
        rt::DropTemp();
        continue;
      }
      EXPECT_EQ(target[0], fits);
      EXPECT_EQ(std::string(target.begin() + 1, target.begin() + 1 + fits), c.text.substr(0, fits));
      for (uint32_t k = 1 + fits; k < target.size(); ++k) EXPECT_EQ(target[k], kUnwritten) << k;
      EXPECT_EQ(rt::tempStack.top, beyond.start());
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, PopToShortString, testing::ValuesIn(kStoreCases));

class CopyChars : public testing::TestWithParam<StoreCase> {};

// The case's width is the number of free places of the destination.
TEST_P(CopyChars, CopiesWhatFitsAndAdvancesTheDestination) {
  const StoreCase& c = GetParam();
  uint32_t fits = std::min<uint32_t>(static_cast<uint32_t>(c.text.size()), c.width);
  bool overflows = c.text.size() > c.width;
  test::OnProgramStack([&] {
    for (CheckMode mode : kModes) {
      SCOPED_TRACE(stringtest::ModeName(mode));
      std::vector<uint8_t> places(3 + c.width + kGuard, kUnwritten);
      // Three places in front play the part already stored; the copy has to begin behind them and
      // leave them alone.
      rt::StringDestination to{places.data() + 3, c.width};
      bool taken;
      bool raised = StoreUnder(
          mode, [&] { rt::CopyChars(c.text.data(), static_cast<uint32_t>(c.text.size()), &to); }, &taken);
      EXPECT_EQ(raised, overflows && mode != CheckMode::Off);
      if (taken) {
        EXPECT_EQ(places, std::vector<uint8_t>(places.size(), kUnwritten));
        // A raise that is taken must leave the destination as it was, so next and free have not
        // moved either.
        EXPECT_EQ(to.next, places.data() + 3);
        EXPECT_EQ(to.free, c.width);
        continue;
      }
      EXPECT_EQ(std::string(places.begin() + 3, places.begin() + 3 + fits), c.text.substr(0, fits));
      for (uint32_t k = 3 + fits; k < places.size(); ++k) EXPECT_EQ(places[k], kUnwritten) << k;
      for (uint32_t k = 0; k < 3; ++k) EXPECT_EQ(places[k], kUnwritten) << k;
      EXPECT_EQ(to.next, places.data() + 3 + fits);
      EXPECT_EQ(to.free, c.width - fits);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, CopyChars, testing::ValuesIn(kStoreCases));

TEST(AppendChar, StoresWhileAPlaceIsFreeAndDropsTheRest) {
  test::OnProgramStack([] {
    for (CheckMode mode : kModes) {
      SCOPED_TRACE(stringtest::ModeName(mode));
      uint8_t places[4] = {kUnwritten, kUnwritten, kUnwritten, kUnwritten};
      // Two places are free and three characters come. The destination is kept across the calls,
      // so 'r' finds free at 0 and is the one that overflows.
      rt::StringDestination to{places, 2};
      bool taken;
      EXPECT_FALSE(StoreUnder(
          mode, [&] { rt::AppendChar('p', &to); }, &taken));
      EXPECT_FALSE(StoreUnder(
          mode, [&] { rt::AppendChar('q', &to); }, &taken));
      EXPECT_EQ(StoreUnder(
                    mode, [&] { rt::AppendChar('r', &to); }, &taken),
                mode != CheckMode::Off);
      EXPECT_EQ(places[0], 'p');
      EXPECT_EQ(places[1], 'q');
      EXPECT_EQ(places[2], kUnwritten);
      EXPECT_EQ(to.next, places + 2);
      EXPECT_EQ(to.free, 0u);
    }
  });
}

TEST(CompletingAStore, ABoundedStringGetsItsNulAndFreeCount) {
  test::OnProgramStack([] {
    // 25 characters into a BoundedString of capacity 20, checks off.
    rt::BoundedString<20> s;
    std::memset(&s, kUnwritten, sizeof s);
    Push("1234567890123456789012345");
    // PopToString returns where it stopped, and EndBoundedStore completes the string from that.
    // All 20 places are used, so the free count is 0 and the length 20, with no NUL among the
    // characters.
    rt::EndBoundedStore(s.places, 20, rt::PopToString(s.places, 20));
    EXPECT_EQ(std::string(s.places, s.places + 20), "12345678901234567890");
    EXPECT_EQ(s.FreeCount(), 0);
    EXPECT_EQ(s.Length(), 20u);

    Push("One,two,");
    rt::EndBoundedStore(s.places, 20, rt::PopToString(s.places, 20));
    // Eight of 20 places are used: the NUL goes to index 8, over a digit of the earlier text, and
    // 20 - 8 = 12 are free.
    EXPECT_EQ(s.places[8], 0);
    EXPECT_EQ(s.FreeCount(), 12);
    EXPECT_EQ(s.Length(), 8u);

    // Built in place from two parts.
    rt::BoundedString<20> built;
    rt::StringDestination to{built.places, 20};
    // The destination carries the position from one copy to the next: 8 and then 10 characters,
    // leaving 2 free.
    rt::CopyChars(s.places, s.Length(), &to);
    rt::CopyChars("three,four", 10, &to);
    rt::EndBoundedStore(built.places, 20, to);
    EXPECT_EQ(std::string(built.places, built.places + built.Length()), "One,two,three,four");
    EXPECT_EQ(built.FreeCount(), 2);
  });
}

TEST(CompletingAStore, ASliceKeepsTheLengthOfItsString) {
  test::OnProgramStack([] {
    rt::BoundedString<20> s;
    s.Store("the lazy dog.", 13);
    Push("do");
    rt::StringDestination end = rt::PopToString(s.places + 4, 2);
    EXPECT_EQ(end.free, 0u);
    // Nothing is free here, so no blank is added; below, the one free place gets one. "the lazy
    // dog." becomes "the dozy dog." and then "s e dozy dog."; without EndBoundedStore the string's
    // own length stays 13.
    rt::PadWithBlanks(end);
    Push("s");
    end = rt::PopToString(s.places, 2);
    EXPECT_EQ(end.free, 1u);
    rt::PadWithBlanks(end);
    EXPECT_EQ(std::string(s.places, s.places + s.Length()), "s e dozy dog.");
    EXPECT_EQ(s.Length(), 13u);
  });
}

TEST(CompletingAStore, ACharArrayIsPaddedWithBlanks) {
  test::OnProgramStack([] {
    rt::CharArray<10> a;
    std::memset(&a, kUnwritten, sizeof a);
    // Eight of the 10 characters come from the text, the last 2 from the padding.
    rt::StringDestination to{a.characters, 10};
    rt::CopyChars("One,two,", 8, &to);
    rt::PadWithBlanks(to);
    EXPECT_EQ(std::string(a.characters, a.characters + 10), "One,two,  ");
  });
}

}  // namespace

namespace {

// The stores' moves: every length up to past the short moves' longest, to a
// place that overlaps the source from either side or not at all, gives what
// memmove gives and writes nothing beyond the destination.
TEST(MoveBytes, IsAMemmoveForEveryLengthAndOverlap) {
  constexpr int kSpan = 96;
  for (uint32_t count = 0; count <= rt::kShortMove + 8; ++count) {
    for (int shift : {-17, -8, -3, -1, 0, 1, 3, 8, 17, 80}) {
      uint8_t moved[2 * kSpan + 64], expected[sizeof moved];
      // 7 is odd, so the 256 bytes of the buffer all differ and a byte moved to the wrong place is
      // noticed.
      for (size_t i = 0; i < sizeof moved; ++i) moved[i] = expected[i] = static_cast<uint8_t>(i * 7 + 1);
      // The 32 bytes in front leave room for the shift of -17, whose first byte lands at index 15.
      uint8_t* from = moved + 32;
      rt::MoveBytes(from + shift, from, count);
      std::memmove(expected + 32 + shift, expected + 32, count);
      ASSERT_EQ(std::memcmp(moved, expected, sizeof moved), 0) << "count " << count << ", shift " << shift;
    }
  }
}

}  // namespace
