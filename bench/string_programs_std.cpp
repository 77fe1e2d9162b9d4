// The peer of string_programs_rt with the C++ library: std::to_chars into a
// 16-character area, and s1 + " jumps over " + s2 with std::string.  The
// same arguments, inputs and output (lines end with CR LF).  It also makes
// the integers' file that every program reads:
//   string_programs_std make-inputs FILE
//     the 1,000,000 integers of bench_inputs.h, 32-bit little-endian

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_inputs.h"
#include "string_programs_inputs.h"

namespace {

struct Check {
  uint32_t total = 0, mix = 0;
  void Add(const char* characters, size_t length) {
    total += static_cast<uint32_t>(length);
    mix = mix * 31 + static_cast<uint8_t>(characters[length - 1]);
  }
  void Print() const { std::printf("%u %u\r\n", total, mix & 0x7FFFFFFF); }
};

void Line(const char* characters, size_t length) {
  std::fwrite(characters, 1, length, stdout);
  std::fputs("\r\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
  std::string job = argc > 1 ? argv[1] : "";
  int modeAt = job == "concat" ? 2 : 3;
  std::string mode = argc > modeAt ? argv[modeAt] : "";
  bool all = mode == "all";
  Check check;
  if (job == "make-inputs" && argc == 3) {
    std::vector<int32_t> values = bench::VariedIntegers();
    return bench::WriteIntegersFile(argv[2], values.data(), values.size()) ? 0 : 1;
  }
  if (job == "integers" && argc > 2) {
    static int32_t values[bench::kValueCount];
    if (!bench::ReadIntegersFile(argv[2], values, bench::kValueCount)) return 1;
    if (mode == "inputs") {
      std::printf("0 %zu\r\n", bench::kValueCount);
      return 0;
    }
    char area[16];
    for (int32_t x : values) {
      size_t length = static_cast<size_t>(std::to_chars(area, area + sizeof area, x).ptr - area);
      if (all)
        Line(area, length);
      else
        check.Add(area, length);
    }
  } else if (job == "concat") {
    if (mode == "inputs") {
      std::printf("0 2\r\n");
      return 0;
    }
    std::string s1 = "The quick brown fox";
    std::string s2 = "the lazy dog.";
    std::string r;
    r.reserve(80);
    for (size_t k = 0; k < bench::kValueCount; ++k) {
      r = s1 + " jumps over " + s2;
      if (all)
        Line(r.data(), r.size());
      else
        check.Add(r.data(), r.size());
    }
  } else {
    std::fputs("usage: string_programs_std integers FILE [all|inputs] | concat [all|inputs] | make-inputs FILE\r\n",
               stderr);
    return 2;
  }
  if (!all) check.Print();
  return 0;
}
