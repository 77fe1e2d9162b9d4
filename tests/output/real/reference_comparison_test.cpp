// The writers against the reference on over a million doubles: every
// difference is a fault in one of the two.  Each source is a case of its
// own (a process of its own, run in parallel).  KZRT_REAL_SAMPLE_PERCENT
// scales the counts (default 100) for slow builds.

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "capture.h"
#include "frames/floating_point.h"
#include "output/real_fixed.h"
#include "output/real_float.h"
#include "reference_real.h"
#include "value_sources.h"

namespace {

using realtest::RealItem;
using realtest::Source;

struct Batch {
  const char* name;
  Source source;
  int64_t count;
  uint64_t seed;
};

// Multiplies before dividing, so that small percentages keep their effect: 1 percent of 250000
// gives 2500. Text that does not start with a number parses as 0 and, like a negative number,
// leaves the full count.
int64_t Scaled(int64_t count) {
  const char* percent = std::getenv("KZRT_REAL_SAMPLE_PERCENT");
  if (percent == nullptr) return count;
  int64_t p = std::strtoll(percent, nullptr, 10);
  return p > 0 ? count * p / 100 : count;
}

std::string Describe(const RealItem& item) {
  // The bit pattern is included because the decimal form cannot tell one NaN from another.
  char text[128];
  std::snprintf(text, sizeof text, "%s 0x%016llx (%.17g) width %d fd %d", item.fixed ? "fixed" : "float",
                static_cast<unsigned long long>(std::bit_cast<uint64_t>(item.value)), item.value, item.width,
                item.fractionDigits);
  return text;
}

class ReferenceComparison : public testing::TestWithParam<Batch> {};

TEST_P(ReferenceComparison, WritersGiveTheReferenceDigits) {
  const Batch& batch = GetParam();
  rt::InitFloatingPoint();  // as in a program that writes reals: faults unmasked
  realtest::Capture capture;
  int64_t items = 0, differences = 0;
  int64_t values = realtest::ForEachItem(batch.source, Scaled(batch.count), batch.seed, [&](const RealItem& item) {
    ++items;
    // One capture serves all the items; without the reset the text would still hold the output of
    // the items before.
    capture.Reset();
    std::string expected;
    if (item.fixed) {
      rt::WriteRealFixed(capture.File(), item.fractionDigits, item.width, item.value);
      expected = realtest::ReferenceFixed(item.fractionDigits, item.width, item.value);
    } else {
      rt::WriteRealFloat(capture.File(), item.width, item.value);
      expected = realtest::ReferenceFloat(item.width, item.value);
    }
    std::string written = capture.Text();
    // The increment runs only when the texts differ. Each difference is counted but just the first
    // 20 are printed, and the total is checked after the loop.
    if (written != expected && ++differences <= 20)
      ADD_FAILURE() << Describe(item) << "\n  runtime   [" << written << "]\n  reference [" << expected << "]";
  });
  EXPECT_EQ(differences, 0) << "of " << items << " items";
  std::printf("%lld values, %lld items\n", static_cast<long long>(values), static_cast<long long>(items));
}

// RandomBitsA and RandomBitsB use one generator with different seeds, so the two processes share
// the work without repeating each other's stream. The percentage cannot shorten NearPowersOfTen,
// whose count is 0 and goes unused.
INSTANTIATE_TEST_SUITE_P(
    Sources, ReferenceComparison,
    testing::Values(Batch{"RandomBitsA", Source::RandomBits, 250000, 1},
                    Batch{"RandomBitsB", Source::RandomBits, 250000, 2},
                    Batch{"Subnormals", Source::Subnormals, 150000, 3},
                    Batch{"NearPowersOfTen", Source::NearPowersOfTen, 0, 4},
                    Batch{"Halfway", Source::Halfway, 200000, 5},
                    Batch{"ShortDecimals", Source::ShortDecimals, 200000, 6},
                    Batch{"Integers", Source::Integers, 100000, 7}),
    [](const testing::TestParamInfo<Batch>& info) { return info.param.name; });

}  // namespace
