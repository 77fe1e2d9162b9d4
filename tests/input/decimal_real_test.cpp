// The conversion of decimal digits to the nearest double, against
// std::from_chars over many generated numbers: the shortest and long forms
// of random doubles, random digit strings over the whole exponent range, and
// more digits than the conversion keeps.
#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>

#include "input/decimal_real.h"

namespace {

// The runtime's value of `text` (sign, digits, point, e and exponent), as
// the readers feed the conversion; false beyond the largest double.
bool Convert(const std::string& text, uint64_t* bits) {
  rt::DecimalReal real;
  rt::StartDecimalReal(&real);
  size_t i = 0;
  if (text[i] == '-') real.negative = true, ++i;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    rt::AddIntegerDigit(&real, static_cast<uint8_t>(text[i] - '0'));
  if (i < text.size() && text[i] == '.')
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
      rt::AddFractionDigit(&real, static_cast<uint8_t>(text[i] - '0'));
  if (i < text.size() && text[i] == 'e') rt::AddDecimalExponent(&real, std::stoi(text.substr(i + 1)));
  return rt::DecimalRealToDouble(&real, bits);
}

void ExpectAsFromChars(const std::string& text) {
  double value;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  ASSERT_EQ(end, text.data() + text.size()) << text;
  uint64_t bits = 0;
  bool inRange = Convert(text, &bits);
  if (error == std::errc::result_out_of_range) {
    // Beyond the largest double, or rounded to zero: from_chars refuses
    // both; the runtime refuses the first and gives the signed zero.
    if (inRange) {
      EXPECT_EQ(bits << 1, 0u) << text;
    }
    return;
  }
  uint64_t expected;
  std::memcpy(&expected, &value, sizeof expected);
  ASSERT_TRUE(inRange) << text;
  ASSERT_EQ(bits, expected) << text.substr(0, 100);
}

TEST(DecimalReal, RandomDoublesInTheirShortestAndLongForms) {
  std::mt19937_64 random(20240601);
  for (int i = 0; i < 40000; ++i) {
    uint64_t bits = random() % 0x7FF0000000000000ull;
    if (i % 4 == 0) bits >>= random() % 64;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    char text[800];
    ExpectAsFromChars(std::string(text, std::to_chars(text, text + sizeof text, d).ptr));
    int precision = static_cast<int>(random() % 40);
    ExpectAsFromChars(
        std::string(text, std::to_chars(text, text + sizeof text, d, std::chars_format::scientific, precision).ptr));
  }
}

TEST(DecimalReal, RandomDigitStringsOverTheWholeRange) {
  std::mt19937_64 random(77);
  for (int i = 0; i < 40000; ++i) {
    std::string text = random() % 2 ? "-" : "";
    int digits = 1 + static_cast<int>(random() % (i % 10 == 0 ? 900 : 25));
    for (int k = 0; k < digits; ++k) text += static_cast<char>('0' + random() % 10);
    if (random() % 2) text.insert(text.size() - static_cast<size_t>(random() % digits), ".");
    text += "e" + std::to_string(static_cast<int>(random() % 1400) - 1000);
    ExpectAsFromChars(text);
  }
}

TEST(DecimalReal, DigitsBeyondTheKeptOnesStillDecideATie) {
  // 2^53 + 1 is halfway between two doubles: anything above it rounds up.
  std::string halfway = "9007199254740993";
  ExpectAsFromChars(halfway);
  ExpectAsFromChars(halfway + "." + std::string(2000, '0') + "1");
  ExpectAsFromChars(halfway + std::string(1000, '0') + "1e-1000");
  ExpectAsFromChars("1" + std::string(5000, '0') + "e-5000");
}

}  // namespace
