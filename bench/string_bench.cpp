// B5: s1 + " jumps over " + s2 stored into a BoundedString of capacity 80,
// as compiled code does it on the temporary stack, against the same
// expression with std::string.

#include <benchmark/benchmark.h>

#include <string>

#include "bench_stack.h"
#include "frames/frames.h"
#include "string_statements.h"

namespace {

constexpr size_t kExpressions = 1000000;
using bench::kLazyDog;
using bench::kQuickFox;

// Runs on the stack that OnBenchStack supplies. One frame spans the whole timing loop, so entering
// and leaving it is not paid per concatenation.
RT_PROCEDURE void Concatenate(benchmark::State& state) {
  RT_ENTER(frame, rt::kStandardMarker);
  rt::BoundedString<20> s1;
  rt::BoundedString<20> s2;
  rt::BoundedString<80> result;
  // The counts leave out the terminating null. The result has 19 + 12 + 13 = 44 characters, so the
  // capacity of 80 never cuts it.
  s1.Store(kQuickFox, 19);
  s2.Store(kLazyDog, 13);
  for (auto _ : state) {
    for (size_t k = 0; k < kExpressions; ++k) {
      bench::JumpsOver(s1, s2, result);
      benchmark::DoNotOptimize(result);
    }
  }
  RT_LEAVE(frame);
}

void B5_Concatenation_runtime(benchmark::State& state) {
  bench::OnBenchStack([&] { Concatenate(state); });
  // Items are single concatenations: 5 iterations count as 5,000,000.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kExpressions));
}

void B5_Concatenation_peer(benchmark::State& state) {
  std::string s1 = kQuickFox;
  std::string s2 = kLazyDog;
  std::string result;
  result.reserve(80);
  for (auto _ : state) {
    for (size_t k = 0; k < kExpressions; ++k) {
      // Makes the compiler treat s1 as used on every pass, so the concatenation is not folded or
      // moved out of the loop.
      benchmark::DoNotOptimize(s1);
      result = s1 + " jumps over " + s2;
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kExpressions));
}

}  // namespace

// An iteration is 1,000,000 concatenations, so 1 ms reported means 1 ns for each.
BENCHMARK(B5_Concatenation_runtime)->Unit(benchmark::kMillisecond);
BENCHMARK(B5_Concatenation_peer)->Unit(benchmark::kMillisecond);
