// The writers in both states of the floating-point unit: the start-up state
// (every exception masked) and InitFloatingPoint's (invalid operation,
// division by zero and overflow unmasked, so that a fault would end the test
// with SIGFPE).  Both give the same text, and no step raises an exception
// flag, signalling NaNs included.

#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "capture.h"
#include "frames/floating_point.h"
#include "output/real_fixed.h"
#include "output/real_float.h"

namespace {

constexpr uint16_t kInvalidZeroDivideOverflow = 0x0D;  // IE, ZE, OE in the status word

uint16_t StatusWord() {
  uint16_t status;
  asm volatile("fnstsw %0" : "=m"(status));
  return status;
}

void LoadControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

std::vector<double> Values() {
  std::vector<double> values = {0.0, -0.0, 1.0, 10.0, 1e308, 1.7976931348623157e308, 4.9406564584124654e-324,
                                2.2250738585072014e-308, 1.112536929253601e-306, 9.9999999999999999e22,
                                std::bit_cast<double>(uint64_t{0x7FF0000000000001}),   // signalling NaNs
                                std::bit_cast<double>(uint64_t{0xFFF4000000000000}),
                                std::bit_cast<double>(uint64_t{0x7FF8000000000000}),   // quiet NaN
                                std::bit_cast<double>(uint64_t{0x7FF0000000000000})};  // infinity
  std::mt19937_64 random(21);
  for (int i = 0; i < 30000; ++i) values.push_back(std::bit_cast<double>(static_cast<uint64_t>(random())));
  return values;
}

// Every value in both forms with a few widths.
std::string WriteAll(const std::vector<double>& values) {
  realtest::Capture capture(1 << 20);
  std::string all;
  for (double value : values) {
    for (int32_t width : {0, 12, 25, 60}) rt::WriteRealFloat(capture.File(), width, value);
    for (int32_t fd : {0, 3, 17, 40}) rt::WriteRealFixed(capture.File(), fd, 0, value);
    rt::WriteRealFixed(capture.File(), 600, 0, value);
    all += capture.Text();
    capture.Reset();
  }
  return all;
}

TEST(FloatingPointState, SameTextWithFaultsMaskedAndUnmasked_NoExceptionFlags) {
  std::vector<double> values = Values();
  rt::InitFloatingPoint();
  ASSERT_EQ(rt::savedControlWord, 0x0372);

  LoadControlWord(0x037F);  // the start-up state: every exception masked
  asm volatile("fnclex");
  std::string masked = WriteAll(values);
  EXPECT_EQ(StatusWord() & kInvalidZeroDivideOverflow, 0) << std::hex << StatusWord();

  LoadControlWord(rt::savedControlWord);
  std::string unmasked = WriteAll(values);
  EXPECT_EQ(StatusWord() & kInvalidZeroDivideOverflow, 0);
  EXPECT_TRUE(masked == unmasked);
}

}  // namespace
