// The doubles the reference comparison runs on, each with the widths and
// fraction digits to write it with.  Every source is fixed by its seed.
#pragma once

#include <cstdint>
#include <functional>

namespace realtest {

struct RealItem {
  double value;
  bool fixed;
  int32_t fractionDigits;  // fixed form
  int32_t width;
};

enum class Source {
  RandomBits,       // bit patterns over the whole range, NaNs and infinities included
  Subnormals,       // subnormals of every length, and the normals below 1.2e-306
  NearPowersOfTen,  // every power of ten's neighbours, each with a sweep of forms
  Halfway,          // values exactly halfway between two outputs of their form
  ShortDecimals,    // values written with a few digits, as programs have them
  Integers,         // integers up to 2^53, powers of two and their neighbours
};

// Calls `visit` for every item of `count` values (NearPowersOfTen ignores the
// count: it takes all of them).  Returns the number of distinct values.
int64_t ForEachItem(Source source, int64_t count, uint64_t seed, const std::function<void(const RealItem&)>& visit);

}  // namespace realtest
