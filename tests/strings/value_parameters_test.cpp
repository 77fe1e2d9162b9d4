/*
 * Checks the conversions that turn the top string temporary into a value in one of three layouts,
 * and the one that rewrites it as a short string inside its own area. The expected bytes are
 * worked out without the runtime, and the conversion runs in a compiled frame whose marker word
 * sets the overflow check. A text that is too long is thus met three ways: cut silently, refused
 * with an exception that a handler takes, or cut after a raise that returned.
 */
#include "strings/value_parameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "exceptions/exception_codes.h"
#include "support/catch.h"
#include "support/continuing_raises.h"
#include "support/program_stack.h"
#include "temp_support.h"

namespace {

using stringtest::Beyond;
using stringtest::CheckMode;
using stringtest::Push;

enum class Form { CharArray, Bounded, Short };

const char* FormName(Form f) {
  return f == Form::CharArray ? "char array" : f == Form::Bounded ? "bounded" : "short";
}

// Adding 3 and clearing the two low bits gives the next multiple of 4: 10 becomes 12, and 12 stays
// 12.
uint32_t RoundUp4(uint32_t n) { return (n + 3) & ~3u; }

// The bytes of the value a conversion leaves, computed independently.
std::vector<uint8_t> ExpectedValue(Form form, const std::string& text, uint32_t n) {
  uint32_t fits = std::min<uint32_t>(static_cast<uint32_t>(text.size()), n);
  std::vector<uint8_t> v;
  switch (form) {
    case Form::CharArray:
      // The rounding bytes are blanks too: "abc" with n = 10 gives three letters and nine blanks.
      v.assign(RoundUp4(n), ' ');
      std::memcpy(v.data(), text.data(), fits);
      break;
    case Form::Bounded:
      // Room for n characters and a two-byte count, rounded up to 4, so n = 10 takes 12 bytes. The
      // count is of unused characters, low byte first: "grow" in 9000 leaves 8996, stored as 0x24
      // 0x23.
      v.assign((n + 5) & ~3u, 0);
      std::memcpy(v.data(), text.data(), fits);
      v[n] = static_cast<uint8_t>(n - fits);
      v[n + 1] = static_cast<uint8_t>((n - fits) >> 8);
      break;
    case Form::Short:
      // The length byte comes first, so n = 255 takes 256 bytes.
      v.assign(RoundUp4(n + 1), 0);
      v[0] = static_cast<uint8_t>(fits);
      std::memcpy(v.data() + 1, text.data(), fits);
      break;
  }
  return v;
}

uint8_t* Convert(Form form, uint32_t n) {
  switch (form) {
    case Form::CharArray:
      return rt::TempToCharArray(n);
    case Form::Bounded:
      return rt::TempToBoundedValue(n);
    case Form::Short:
      // The cast loses nothing because ConversionCases gives this form no n above 255; 9000 would
      // arrive as 40.
      return rt::TempToShortValue(static_cast<uint8_t>(n));
  }
  return nullptr;
}

struct ConversionCase {
  Form form;
  std::string text;
  uint32_t n;
};

std::vector<ConversionCase> ConversionCases() {
  std::vector<ConversionCase> cases;
  const std::pair<std::string, uint32_t> sizes[] = {
      {"", 1},
      {"", 10},
      {"abc", 3},
      {"abc", 4},
      {"abc", 10},
      {"abcd", 5},
      {"abcdefg", 2},
      {"abcdefghij", 10},
      {"abcdefghijklm", 1},
      {"xy", 255},
      {std::string(300, 'w'), 255},
      {std::string(40, 'q'), 7},
      {"grow", 9000},  // the value needs more room than the temporary had
  };
  for (Form form : {Form::CharArray, Form::Bounded, Form::Short})
    for (const auto& [text, n] : sizes)
      if (form != Form::Short || n <= 255) cases.push_back({form, text, n});
  return cases;
}

class ValueParameter : public testing::TestWithParam<ConversionCase> {};

TEST_P(ValueParameter, LeavesTheValueWhereTheTemporaryEnded) {
  const ConversionCase& c = GetParam();
  bool overflows = c.text.size() > c.n;
  std::vector<uint8_t> expected = ExpectedValue(c.form, c.text, c.n);
  test::OnProgramStack([&] {
    for (CheckMode mode : {CheckMode::Off, CheckMode::Taken, CheckMode::Continued}) {
      SCOPED_TRACE(stringtest::ModeName(mode));
      Beyond beyond;
      Push(c.text);
      const uint8_t* pushed = rt::tempStack.top;
      uint8_t* value = nullptr;
      auto convert = [&] { value = Convert(c.form, c.n); };
      uint32_t marker = mode == CheckMode::Off ? stringtest::kChecksOff : stringtest::kOverflowCheck;
      if (mode == CheckMode::Taken) {
        test::Caught caught = test::Protect([&] { stringtest::WithMarker(marker, convert); });
        // A text that fits raises nothing even with the check on, and this pass then goes on to
        // the value checks after the else branch.
        EXPECT_EQ(caught.taken, overflows);
        if (caught.taken) {
          EXPECT_EQ(caught.code, rt::ExcepStringOverflow);
          EXPECT_EQ(caught.qualifier, rt::ExcepValueParameter);
          EXPECT_EQ(rt::tempStack.top, pushed);  // raised before anything moved
          EXPECT_EQ(stringtest::TopText(), c.text);
          // The temporary still has its descriptor here, so DropTemp can remove it, and there is
          // no value left to check.
          rt::DropTemp();
          EXPECT_TRUE(beyond.Untouched());
          continue;
        }
      } else {
        // Active with the check off as well, so that an unwanted raise is counted; its constructor
        // resets LastTrapped, so each count starts from zero.
        test::ContinuingRaises continuing;
        stringtest::WithMarker(marker, convert);
        EXPECT_EQ(test::LastTrapped().count, mode == CheckMode::Continued && overflows ? 1 : 0);
      }
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value, rt::tempStack.top);
      EXPECT_EQ(value + expected.size(), beyond.start());
      EXPECT_EQ(std::vector<uint8_t>(value, value + expected.size()), expected);
      EXPECT_TRUE(beyond.Untouched());
      // The stack now holds bare value bytes without a descriptor, so they are released by size
      // and not with DropTemp.
      rt::ReleaseTempBytes(static_cast<uint32_t>(expected.size()));
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueParameter, testing::ValuesIn(ConversionCases()),
                         [](const testing::TestParamInfo<ConversionCase>& info) {
                           // Test names may hold only letters, digits and underscores and must
                           // differ, hence the replaced blank and the two sizes, as in
                           // char_array_3_into_10.
                           std::string name = FormName(info.param.form);
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name + "_" + std::to_string(info.param.text.size()) + "_into_" +
                                  std::to_string(info.param.n);
                         });

TEST(TempToShortInPlace, TheAreaBecomesAShortStringUnderTheSameDescriptor) {
  const uint32_t lengths[] = {0, 1, 2, 3, 13, 254, 255, 256, 300};
  test::OnProgramStack([&] {
    for (uint32_t length : lengths) {
      for (CheckMode mode : {CheckMode::Off, CheckMode::Taken, CheckMode::Continued}) {
        SCOPED_TRACE(testing::Message() << length << " " << stringtest::ModeName(mode));
        std::string text;
        for (uint32_t k = 0; k < length; ++k) text += static_cast<char>('a' + k % 26);
        bool overflows = length > 255;
        Beyond beyond;
        Push(text);
        const uint8_t* pushed = rt::tempStack.top;
        uint32_t descriptor = stringtest::TopDescriptor();
        uint8_t* shortString = nullptr;
        auto convert = [&] { shortString = rt::TempToShortInPlace(); };
        // Too long for a ShortString when assigned: qualifier ExcepNoQualifier.
        uint32_t marker = mode == CheckMode::Off ? stringtest::kChecksOff : stringtest::kOverflowCheck;
        if (mode == CheckMode::Taken) {
          test::Caught caught = test::Protect([&] { stringtest::WithMarker(marker, convert); });
          EXPECT_EQ(caught.taken, overflows);
          if (caught.taken) {
            EXPECT_EQ(caught.code, rt::ExcepStringOverflow);
            EXPECT_EQ(caught.qualifier, rt::ExcepNoQualifier);
            EXPECT_EQ(stringtest::TopText(), text);
            rt::DropTemp();
            continue;
          }
        } else {
          test::ContinuingRaises continuing;
          stringtest::WithMarker(marker, convert);
          EXPECT_EQ(test::LastTrapped().count, mode == CheckMode::Continued && overflows ? 1 : 0);
        }
        uint32_t kept = std::min<uint32_t>(length, 255);
        // The length byte takes the place of the first character, right after the four-byte
        // descriptor, and the kept characters move up by one.
        EXPECT_EQ(shortString, pushed + 4);
        EXPECT_EQ(rt::tempStack.top, pushed);
        EXPECT_EQ(stringtest::TopDescriptor(), descriptor);
        EXPECT_EQ(shortString[0], kept);
        EXPECT_EQ(std::string(shortString + 1, shortString + 1 + kept), text.substr(0, kept));
        // The descriptor still counts the whole text: for 300 characters the short string holds
        // 255, yet the drop returns 300.
        EXPECT_EQ(rt::DropTemp(), length);
        EXPECT_EQ(rt::tempStack.top, beyond.start());
        EXPECT_TRUE(beyond.Untouched());
      }
    }
  });
}

}  // namespace
