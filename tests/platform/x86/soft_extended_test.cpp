// The software extended type against the x87, bit for bit: every operation
// real output uses, on fixed-seed operands over the whole exponent range,
// on halfway cases and at the edges of the formats (denormal and infinite
// results, subnormal doubles, the int32 range, 10^18 for the packed store).
// The unit runs in its start-up state: every exception masked.

#include "platform/soft_extended.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/x86/x87_extended.h"

namespace {

using rt::SoftExtended;

struct Image {
  uint64_t significand;
  uint16_t signAndExponent;
  bool operator==(const Image&) const = default;
};

Image ImageOf(long double x) {
  Image image;
  std::memcpy(&image.significand, &x, 8);
  std::memcpy(&image.signAndExponent, reinterpret_cast<const char*>(&x) + 8, 2);
  return image;
}
Image ImageOf(SoftExtended x) { return {x.Significand(), x.SignAndExponent()}; }

long double UnitFrom(Image image) {
  long double x = 0;
  std::memcpy(&x, &image.significand, 8);
  std::memcpy(reinterpret_cast<char*>(&x) + 8, &image.signAndExponent, 2);
  return x;
}
SoftExtended SoftFrom(Image image) {
  return SoftExtended::FromImage(image.significand, image.signAndExponent);
}

std::string Show(Image image) {
  char text[40];
  std::snprintf(text, sizeof text, "%04x:%016llx", image.signAndExponent,
                static_cast<unsigned long long>(image.significand));
  return text;
}

// One operand in both forms.
struct Pair {
  long double unit;
  SoftExtended soft;
};
Pair PairOf(Image image) { return {UnitFrom(image), SoftFrom(image)}; }
Pair PairOf(double x) { return {x, x}; }

std::mt19937_64& Random() {
  static std::mt19937_64 random(17);
  return random;
}

// A finite double of random bits over the whole range, subnormals included.
double RandomDouble() {
  for (;;) {
    double x = std::bit_cast<double>(static_cast<uint64_t>(Random()()));
    if (std::isfinite(x)) return x;
  }
}

// 10^n as the kit forms it: a product of the doubles nearest to 10^(2^i).
Pair PowerOfTen(int n) {
  Pair p{1.0L, 1.0};
  int m = n < 0 ? -n : n;
  static const double positive[9] = {1e1, 1e2, 1e4, 1e8, 1e16, 1e32, 1e64, 1e128, 1e256};
  static const double negative[9] = {1e-1, 1e-2, 1e-4, 1e-8, 1e-16, 1e-32, 1e-64, 1e-128, 1e-256};
  for (int i = 0; i < 9; ++i)
    if (m >> i & 1) {
      double entry = n < 0 ? negative[i] : positive[i];
      p.unit *= entry;
      p.soft *= entry;
    }
  return p;
}

// Random finite extended images: a normal significand (or a denormal one
// for a biased exponent of 0) and any exponent, either sign.
Image RandomImage(uint16_t lowest = 0, uint16_t highest = 0x7FFE) {
  uint64_t significand = Random()();
  uint16_t biased = static_cast<uint16_t>(lowest + Random()() % (highest - lowest + 1));
  if (biased == 0)
    significand &= ~(uint64_t{1} << 63);
  else
    significand |= uint64_t{1} << 63;
  uint16_t sign = Random()() & 1 ? 0x8000 : 0;
  return {significand, static_cast<uint16_t>(sign | biased)};
}

// The operands: doubles, powers of ten, products of both, random images,
// values at the ends of the extended range.
std::vector<Pair> Operands() {
  std::vector<Pair> operands;
  for (int i = 0; i < 3000; ++i) operands.push_back(PairOf(RandomDouble()));
  for (int n = -511; n <= 511; n += 3) operands.push_back(PowerOfTen(n));
  for (int i = 0; i < 1000; ++i) {
    Pair x = PairOf(RandomDouble()), p = PowerOfTen(static_cast<int>(Random()() % 1023) - 511);
    operands.push_back({x.unit * p.unit, x.soft * p.soft});
  }
  for (int i = 0; i < 1500; ++i) operands.push_back(PairOf(RandomImage()));
  for (int i = 0; i < 500; ++i) operands.push_back(PairOf(RandomImage(0, 80)));
  for (int i = 0; i < 500; ++i) operands.push_back(PairOf(RandomImage(0x7FFE - 80, 0x7FFE)));
  for (int i = 0; i < 500; ++i) operands.push_back(PairOf(RandomImage(0x3FFF - 70, 0x3FFF + 70)));
  return operands;
}

const std::vector<Pair>& SharedOperands() {
  static const std::vector<Pair> operands = Operands();
  return operands;
}

// The operands whose results follow rules of their own, in both signs: zero,
// the smallest and largest denormals, the smallest normal, one and the
// largest finite value.
const std::vector<Pair>& SpecialOperands() {
  static const std::vector<Pair> operands = [] {
    const Image magnitudes[] = {{0, 0},
                                {1, 0},
                                {~uint64_t{0} >> 1, 0},
                                {uint64_t{1} << 63, 1},
                                {uint64_t{1} << 63, 0x3FFF},
                                {~uint64_t{0}, 0x7FFE}};
    std::vector<Pair> pairs;
    for (const Image& magnitude : magnitudes)
      for (uint16_t sign : {0, 0x8000})
        pairs.push_back(
            PairOf(Image{magnitude.significand, static_cast<uint16_t>(sign | magnitude.signAndExponent)}));
    return pairs;
  }();
  return operands;
}

// Every `stride`th shared operand, and every special one.
std::vector<const Pair*> Sample(size_t stride) {
  std::vector<const Pair*> sample;
  for (size_t i = 0; i < SharedOperands().size(); i += stride) sample.push_back(&SharedOperands()[i]);
  for (const Pair& special : SpecialOperands()) sample.push_back(&special);
  return sample;
}

void ExpectSame(long double unit, SoftExtended soft, const char* what, const Pair& a, const Pair& b) {
  if (ImageOf(unit) != ImageOf(soft))
    ADD_FAILURE() << what << " of " << Show(ImageOf(a.soft)) << " and " << Show(ImageOf(b.soft)) << ": x87 "
                  << Show(ImageOf(unit)) << ", software " << Show(ImageOf(soft));
}

struct Operation {
  const char* name;
  long double (*unit)(long double, long double);
  SoftExtended (*soft)(SoftExtended, SoftExtended);
};

void PrintTo(const Operation& op, std::ostream* out) { *out << op.name; }

class BinaryOperation : public testing::TestWithParam<Operation> {};

// A sample of the operand pairs (every fifth operand with every fifth), and
// every special operand with each of them and with every other.
TEST_P(BinaryOperation, GivesTheUnitsResult) {
  const Operation& op = GetParam();
  const std::vector<const Pair*> operands = Sample(5);
  int failures = 0;
  for (size_t i = 0; i < operands.size() && failures < 20; ++i)
    for (size_t j = 0; j < operands.size() && failures < 20; ++j) {
      const Pair &a = *operands[i], &b = *operands[j];
      long double unit = op.unit(a.unit, b.unit);
      SoftExtended soft = op.soft(a.soft, b.soft);
      if (ImageOf(unit) != ImageOf(soft)) {
        ExpectSame(unit, soft, op.name, a, b);
        ++failures;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, BinaryOperation,
    testing::Values(Operation{"Multiply", [](long double a, long double b) { return a * b; },
                              [](SoftExtended a, SoftExtended b) { return a * b; }},
                    Operation{"Divide", [](long double a, long double b) { return b == 0 ? 0.0L : a / b; },
                              [](SoftExtended a, SoftExtended b) {
                                return b == SoftExtended() ? SoftExtended() : a / b;
                              }},
                    Operation{"Add", [](long double a, long double b) { return a + b; },
                              [](SoftExtended a, SoftExtended b) { return a + b; }},
                    Operation{"Subtract", [](long double a, long double b) { return a - b; },
                              [](SoftExtended a, SoftExtended b) { return a - b; }}),
    [](const testing::TestParamInfo<Operation>& info) { return info.param.name; });

}  // namespace

namespace {

// Products whose exact value lies halfway between two extended values (or
// next to halfway): odd 33-bit factors give 65 or 66 bits.
TEST(SoftExtended, ProductsAtHalfway) {
  std::mt19937_64 random(23);
  for (int i = 0; i < 200000; ++i) {
    uint64_t a = (uint64_t{1} << 32) | random() >> 32 | 1, b = (uint64_t{1} << 32) | random() >> 32 | 1;
    int scale = static_cast<int>(random() % 3800) - 1900;  // factors up to 2^983, products to 2^1966
    Pair x = PairOf(std::ldexp(static_cast<double>(a), scale / 2));
    Pair y = PairOf(std::ldexp(static_cast<double>(b), scale - scale / 2));
    ExpectSame(x.unit * y.unit, x.soft * y.soft, "product", x, y);
    if (HasFailure()) return;
  }
}

// Every power of ten of the kit, and random doubles times it and divided by
// it (the double nearest to it too, as the floating form divides), rounded
// back to doubles: the steps of the writers over the whole exponent range.
TEST(SoftExtended, PowersOfTenOverTheWholeRange) {
  std::mt19937_64 random(19);
  for (int n = -511; n <= 511; ++n) {
    Pair p = PowerOfTen(n);
    ASSERT_EQ(ImageOf(p.unit), ImageOf(p.soft)) << n;
    Pair rounded = PairOf(static_cast<double>(p.unit));
    for (int i = 0; i < 100; ++i) {
      Pair x = PairOf(RandomDouble());
      ExpectSame(x.unit * p.unit, x.soft * p.soft, "product", x, p);
      ExpectSame(x.unit / p.unit, x.soft / p.soft, "quotient", x, p);
      if (rounded.unit != 0 && std::isfinite(rounded.unit))
        ExpectSame(x.unit / rounded.unit, x.soft / rounded.soft, "quotient", x, rounded);
      long double unit = x.unit * p.unit;
      SoftExtended soft = x.soft * p.soft;
      ASSERT_EQ(std::bit_cast<uint64_t>(static_cast<double>(unit)),
                std::bit_cast<uint64_t>(static_cast<double>(soft)))
          << Show(ImageOf(soft));
    }
    if (HasFailure()) return;
  }
}

// Sums where the smaller operand is half a unit of the larger's last bit,
// and a little more or less, on both sides of a power of two, with either
// sign: the ties and the sticky bits of sums and differences.
TEST(SoftExtended, SumsAtHalfway) {
  std::mt19937_64 random(29);
  for (int i = 0; i < 100000; ++i) {
    uint16_t biased = static_cast<uint16_t>(0x3FFF + static_cast<int>(random() % 2000) - 1000);
    uint64_t significand = random() | uint64_t{1} << 63;
    if (i % 4 == 0) significand = uint64_t{1} << 63;  // a power of two: the difference steps down a binade
    Pair a = PairOf(Image{significand, biased});
    int gap = 64 + static_cast<int>(random() % 8) - 4;  // half a unit at gap 64
    // Half or three quarters of a unit at the top, and either nothing below
    // or a few low bits that fall out of the sum; or random bits.
    uint64_t tops[] = {uint64_t{1} << 63, uint64_t{3} << 62};
    uint64_t smallSignificand = tops[random() & 1] | (random() & 1 ? random() % 4 : 0);
    if (random() % 3 == 0) smallSignificand = uint64_t{1} << 63 | random();
    uint16_t sign = random() & 1 ? 0x8000 : 0;
    Pair b = PairOf(Image{smallSignificand, static_cast<uint16_t>(sign | (biased - gap))});
    ExpectSame(a.unit + b.unit, a.soft + b.soft, "sum", a, b);
    ExpectSame(a.unit - b.unit, a.soft - b.soft, "difference", a, b);
    ExpectSame(b.unit - a.unit, b.soft - a.soft, "difference", b, a);
    if (HasFailure()) return;
  }
}

// Loads of doubles (exact, subnormals normalised) and the rounding back,
// for every operand and for values at and next to the halfway points of
// doubles: normal, subnormal, below the smallest subnormal and beyond the
// largest double.
TEST(SoftExtended, ConversionsWithDoubles) {
  std::mt19937_64 random(31);
  for (int i = 0; i < 200000; ++i) {
    double x = RandomDouble();
    ASSERT_EQ(ImageOf(static_cast<long double>(x)), ImageOf(SoftExtended(x))) << std::hexfloat << x;
  }
  std::vector<Pair> values = SharedOperands();
  values.insert(values.end(), SpecialOperands().begin(), SpecialOperands().end());
  for (int i = 0; i < 200000; ++i) {
    // Exponents from below the smallest subnormal to beyond the largest
    // double; the last 11 bits at, or next to, half a double's unit.
    int exponent = static_cast<int>(random() % 2200) - 1100 - 64;
    uint16_t biased = static_cast<uint16_t>(0x3FFF + 63 + exponent);
    uint64_t low[] = {0x400, 0x3FF, 0x401, 0x000, 0x7FF};
    uint64_t significand = (random() | uint64_t{1} << 63) & ~uint64_t{0x7FF};
    significand |= low[random() % 5];
    if (i % 7 == 0) significand |= ~uint64_t{0x7FF};  // all ones: the rounding carries
    values.push_back(PairOf(Image{significand, static_cast<uint16_t>(biased | (i & 1 ? 0x8000 : 0))}));
  }
  for (const Pair& v : values) {
    double unit = static_cast<double>(v.unit), soft = static_cast<double>(v.soft);
    ASSERT_EQ(std::bit_cast<uint64_t>(unit), std::bit_cast<uint64_t>(soft)) << Show(ImageOf(v.soft));
  }
}

TEST(SoftExtended, LoadsOfIntegers) {
  int32_t cases[] = {0, 1, -1, 10, INT32_MAX, INT32_MIN, 123456789, -987654321};
  for (int32_t n : cases) EXPECT_EQ(ImageOf(static_cast<long double>(n)), ImageOf(SoftExtended(n))) << n;
}

// Comparisons of operand pairs of the sample, equal values and the special
// operands, the two zeros among them, included.
TEST(SoftExtended, Comparisons) {
  for (const Pair* first : Sample(3))
    for (const Pair* second : Sample(7)) {
      const Pair &a = *first, &b = *second;
      ASSERT_EQ(a.unit < b.unit, a.soft < b.soft) << Show(ImageOf(a.soft)) << " " << Show(ImageOf(b.soft));
      ASSERT_EQ(a.unit == b.unit, a.soft == b.soft) << Show(ImageOf(a.soft)) << " " << Show(ImageOf(b.soft));
      ASSERT_EQ(a.unit <= b.unit, a.soft <= b.soft) << Show(ImageOf(a.soft)) << " " << Show(ImageOf(b.soft));
      ASSERT_EQ(b.unit > a.unit, b.soft > a.soft) << Show(ImageOf(a.soft)) << " " << Show(ImageOf(b.soft));
    }
  EXPECT_TRUE(SoftExtended(0.0) == SoftExtended(-0.0));
}

// The integer store: halfway points and their neighbours over the int32
// range and just beyond it, random values, tiny ones, zeros.
TEST(SoftExtended, RoundToInt32) {
  std::mt19937_64 random(37);
  std::vector<Pair> values = {PairOf(0.0),          PairOf(-0.0),          PairOf(0.5),
                              PairOf(-0.5),         PairOf(1.5),           PairOf(2147483647.5),
                              PairOf(2147483646.5), PairOf(-2147483648.5), PairOf(-2147483647.5),
                              PairOf(2147483648.0), PairOf(1e300),         PairOf(-1e-300)};
  for (int i = 0; i < 200000; ++i) {
    int64_t k = static_cast<int64_t>(random() % (uint64_t{1} << 33)) - (int64_t{1} << 32);
    double offsets[] = {0.5, 0.5 - 0x1p-20, 0.5 + 0x1p-20, 0.0, 0.25};
    values.push_back(PairOf(static_cast<double>(k) + offsets[random() % 5]));
    values.push_back(PairOf(RandomImage(0x3FFF - 40, 0x3FFF + 40)));
  }
  for (const Pair& v : values)
    ASSERT_EQ(rt::RoundToInt32(v.unit), rt::RoundToInt32(v.soft)) << Show(ImageOf(v.soft));
}

// The 64-bit integer store: halfway points and their neighbours at 10^18
// (where real output leaves it for the packed store), at the int64 range and
// just beyond it, random values of every size, tiny ones, zeros.
TEST(SoftExtended, RoundToInt64) {
  std::mt19937_64 random(43);
  std::vector<Pair> values = {PairOf(0.0), PairOf(-0.0), PairOf(0.5), PairOf(-0.5), PairOf(2.5),
                              PairOf(0x1p63), PairOf(-0x1p63), PairOf(0x1p64), PairOf(1e300), PairOf(-1e-300)};
  long double edges[] = {1e18L, 0x1p63L, -0x1p63L};
  for (long double edge : edges)
    for (int d = -6; d <= 6; ++d) {
      long double near = edge + static_cast<long double>(d) / 4;
      values.push_back({near, SoftFrom(ImageOf(near))});
    }
  for (int i = 0; i < 200000; ++i) {
    long double x = static_cast<long double>(random() >> (random() % 64)) + static_cast<long double>(random() % 4) / 4;
    if (i & 1) x = -x;
    values.push_back({x, SoftFrom(ImageOf(x))});
    values.push_back(PairOf(RandomImage(0x3FFF - 40, 0x3FFF + 66)));
  }
  for (const Pair& v : values)
    ASSERT_EQ(rt::RoundToInt64(v.unit), rt::RoundToInt64(v.soft)) << Show(ImageOf(v.soft));
}

// The packed-decimal store: values next to 10^18 and to every power of ten
// below it, halfway points, random values of 18 digits and below, either sign.
TEST(SoftExtended, PackedDecimalStore) {
  std::mt19937_64 random(41);
  std::vector<Pair> values = {PairOf(0.0), PairOf(-0.0), PairOf(-0.25), PairOf(0.5),
                              PairOf(1.5), PairOf(1e18), PairOf(-1e18), PairOf(1e300)};
  uint64_t power = 1;
  for (int j = 0; j <= 18; ++j, power *= 10) {
    for (int64_t d = -3; d <= 3; ++d) {
      long double near = static_cast<long double>(power) + static_cast<long double>(d) / 2;
      values.push_back({near, SoftFrom(ImageOf(near))});
      values.push_back({-near, SoftFrom(ImageOf(-near))});
    }
  }
  for (int i = 0; i < 200000; ++i) {
    long double x =
        static_cast<long double>(random() % 1000000000000000000) + static_cast<long double>(random() % 4) / 4;
    if (i % 3 == 0) x = static_cast<long double>(random() >> (random() % 64));
    if (i & 1) x = -x;
    values.push_back({x, SoftFrom(ImageOf(x))});
  }
  for (const Pair& v : values) {
    uint8_t unit[10], soft[10];
    rt::StorePackedDecimal(v.unit, unit);
    rt::StorePackedDecimal(v.soft, soft);
    ASSERT_EQ(std::memcmp(unit, soft, 10), 0) << Show(ImageOf(v.soft));
  }
}

// The unit's masked responses that real output never reaches, as the type
// gives them: 1 / 0 is infinite, results beyond the range infinite and
// those below it denormal, and rounding a double beyond the largest finite
// one is infinite.
TEST(SoftExtended, EdgesOfTheRange) {
  Pair largest = PairOf(Image{~uint64_t{0}, 0x7FFE}), smallest = PairOf(Image{uint64_t{1} << 63, 1});
  Pair two = PairOf(2.0), half = PairOf(0.5), one = PairOf(1.0), zero = PairOf(0.0);
  ExpectSame(largest.unit * two.unit, largest.soft * two.soft, "product", largest, two);
  ExpectSame(largest.unit + largest.unit, largest.soft + largest.soft, "sum", largest, largest);
  ExpectSame(smallest.unit * half.unit, smallest.soft * half.soft, "product", smallest, half);
  ExpectSame(smallest.unit / largest.unit, smallest.soft / largest.soft, "quotient", smallest, largest);
  ExpectSame(one.unit / zero.unit, one.soft / zero.soft, "quotient", one, zero);
  ExpectSame(-one.unit / zero.unit, -one.soft / zero.soft, "quotient", one, zero);
  EXPECT_EQ(std::bit_cast<uint64_t>(static_cast<double>(largest.soft)),
            std::bit_cast<uint64_t>(static_cast<double>(largest.unit)));
}

}  // namespace
