// B2: WriteRealFloat(x, 14) into a string target against snprintf("% .6E").
// B3: WriteInteger(x, 0) into a string target against std::to_chars.
// One iteration formats the million values once.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdio>

#include "bench_inputs.h"
#include "bench_stack.h"
#include "frames/floating_point.h"
#include "frames/frames.h"
#include "files/file_record.h"
#include "output/integer_output.h"
#include "output/real_float.h"
#include "output/string_target.h"
#include "string_statements.h"

namespace {

// Times number formatting in pairs: the runtime's routine and its C or C++ library peer go through
// the same cached values, so the two figures compare like with like. The runtime loops run inside
// a procedure frame on the bench stack, while the peers loop directly in the benchmark function.
// Every loop sums a call's result and one output byte into a total given to DoNotOptimize, which
// keeps the formatting from being removed as dead code.
const std::vector<double>& Doubles() {
  static const std::vector<double> values = bench::VariedDoubles();
  return values;
}

const std::vector<int32_t>& Integers() {
  static const std::vector<int32_t> values = bench::VariedIntegers();
  return values;
}

// A WriteStr statement as compiled code runs it: begin, one item, end.
RT_PROCEDURE void FormatReals(benchmark::State& state, const std::vector<double>& values) {
  RT_ENTER(frame, rt::kStandardMarker);
  uint8_t area[32];
  rt::FileRecord target;
  for (auto _ : state) {
    uint32_t total = 0;
    for (double x : values) {
      rt::BeginWriteStr(&target, sizeof area, area);
      rt::WriteRealFloat(&target, 14, x);
      total += static_cast<uint32_t>(rt::EndWriteStr(false, &target)) + area[3];
    }
    benchmark::DoNotOptimize(total);
  }
  RT_LEAVE(frame);
}

void B2_WriteRealFloat_runtime(benchmark::State& state) {
  // Fetched ahead of the timed loop, so that building the million values on first use is not
  // measured.
  const auto& values = Doubles();
  bench::OnBenchStack([&] {
    rt::InitFloatingPoint();
    FormatReals(state, values);
  });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

void B2_WriteRealFloat_peer(benchmark::State& state) {
  const auto& values = Doubles();
  char area[32];
  for (auto _ : state) {
    uint32_t total = 0;
    // 1.5 gives " 1.500000E+00": 13 characters plus area[3], the '5' (53), adds 66. The space flag
    // keeps positive and negative values equally wide.
    for (double x : values) total += static_cast<uint32_t>(std::snprintf(area, sizeof area, "% .6E", x)) + area[3];
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

RT_PROCEDURE void FormatIntegers(benchmark::State& state, const std::vector<int32_t>& values) {
  RT_ENTER(frame, rt::kStandardMarker);
  uint8_t area[16];
  rt::FileRecord target;
  for (auto _ : state) {
    uint32_t total = 0;
    for (int32_t x : values)
      total += static_cast<uint32_t>(bench::WriteIntegerToString(&target, area, sizeof area, x)) + area[0];
    benchmark::DoNotOptimize(total);
  }
  RT_LEAVE(frame);
}

void B3_WriteInteger_runtime(benchmark::State& state) {
  const auto& values = Integers();
  bench::OnBenchStack([&] { FormatIntegers(state, values); });
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

void B3_WriteInteger_peer(benchmark::State& state) {
  const auto& values = Integers();
  char area[16];
  for (auto _ : state) {
    uint32_t total = 0;
    for (int32_t x : values) {
      // The longest value, -2147483648, takes 11 of the 16 bytes, so the error code needs no
      // check. No terminator is written, hence the length from the pointer: -42 adds 3 plus '-'
      // (45).
      auto result = std::to_chars(area, area + sizeof area, x);
      total += static_cast<uint32_t>(result.ptr - area) + static_cast<uint8_t>(area[0]);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}

}  // namespace

// The ratio reporter pairs benchmarks by name, so the _runtime and _peer names must otherwise
// match.
BENCHMARK(B2_WriteRealFloat_runtime)->Unit(benchmark::kMillisecond);
BENCHMARK(B2_WriteRealFloat_peer)->Unit(benchmark::kMillisecond);
BENCHMARK(B3_WriteInteger_runtime)->Unit(benchmark::kMillisecond);
BENCHMARK(B3_WriteInteger_peer)->Unit(benchmark::kMillisecond);
