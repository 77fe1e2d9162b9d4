// The varied inputs of the benchmarks: fixed seeds, the same in every run.
#pragma once

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace bench {

inline constexpr size_t kValueCount = 1000000;

// Doubles over the whole range of magnitudes, both signs, with zeros.
inline std::vector<double> VariedDoubles() {
  std::mt19937_64 random(19);
  std::uniform_real_distribution<double> mantissa(1.0, 10.0);
  std::uniform_int_distribution<int> exponent(-300, 300);
  std::vector<double> values(kValueCount);
  for (size_t k = 0; k < kValueCount; ++k) {
    double x = mantissa(random) * std::pow(10.0, exponent(random));
    if (k % 97 == 0) x = 0.0;
    values[k] = (random() & 1) ? -x : x;
  }
  return values;
}

// Integers whose number of digits (1 to 10) is uniform, both signs.
inline std::vector<int32_t> VariedIntegers() {
  std::mt19937_64 random(23);
  std::vector<int32_t> values(kValueCount);
  for (size_t k = 0; k < kValueCount; ++k) {
    int digits = static_cast<int>(random() % 10) + 1;
    int64_t low = digits == 1 ? 0 : static_cast<int64_t>(std::pow(10.0, digits - 1));
    int64_t high = std::min<int64_t>(static_cast<int64_t>(std::pow(10.0, digits)) - 1, INT32_MAX);
    int64_t v = low + static_cast<int64_t>(random() % static_cast<uint64_t>(high - low + 1));
    values[k] = static_cast<int32_t>((random() & 1) ? -v : v);
  }
  return values;
}

}  // namespace bench
