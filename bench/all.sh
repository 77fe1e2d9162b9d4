#!/usr/bin/env bash
# Every benchmark in one run, each figure beside its peers, with medians and
# spread (the scripts time in rotating rounds), wall time and instructions
# (callgrind) side by side, and the floors where one is known (the system
# calls of B1 alone, an empty static program for start-up):
#   1. whole programs, B1 and B6 (whole_programs.sh), with instructions
#   2. string statements as whole programs, B3 and B5 (string_programs.sh;
#      their instructions per statement are taken by hand, see
#      docs/performance.md)
#   3. in-process, B2..B5 (rtbench, repetitions interleaved; medians and the
#      coefficient of variation)
#   4. real programs' allocations (traces.sh)
#   5. every bench/kz_*.sh there is (the compiler's benchmarks)
# and at the end the table of every target, the figure of this run and whether
# it is met (bench/targets.py).
# Usage: bench/all.sh [build-dir]   (default: build-bench, built with
#   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
#   cmake --build build-bench -j6 && cmake --build build-bench -j6 --target bench)
# The counts of the scripts apply (B1_ROUNDS, B6_ROUNDS, ROUNDS, ...);
# CALLGRIND=0 leaves the instructions out; RTBENCH_REPETITIONS (default 5).
set -uo pipefail

build=${1:-build-bench}
here=$(dirname "$0")
bin=$build/bin
script=all.sh
source "$here/timing.sh"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
failures=0

section() { echo; echo "######## $*" | tee -a "$log"; }
run() {
  "$@" 2>&1 | tee -a "$log"
  local status=${PIPESTATUS[0]}
  if [[ $status != 0 ]]; then
    echo "all.sh: $* exited with status $status" | tee -a "$log"
    failures=$((failures + 1))
  fi
}

# instructions LABEL PEER COMMAND...: the instructions of whole programs
# (callgrind), one line each with the ratio to the first (PEER: its label).
instructions() {
  [[ ${CALLGRIND:-1} == 0 ]] && return
  command -v valgrind >/dev/null || { echo "note: valgrind is missing: no instruction counts"; return; }
  local title=$1
  shift
  echo "-- instructions ($title; callgrind, whole process; ratio to the first)" | tee -a "$log"
  local first=
  for program in "$@"; do
    local count
    count=$(count_instructions $program)
    [[ -z $first ]] && first=$count
    printf '  %-44s %14s %6s\n' "$program" "$count" "$(ratio "$count" "$first")"
  done | sed "s|$bin/||g" | tee -a "$log"
}

section "1. Whole programs: B1 and B6"
run "$here/whole_programs.sh" "$build"
instructions "B1: the runtime first, then printf, printf through 128 bytes, the floor" \
  "$bin/bench_lines_rt" "$bin/bench_lines_printf" "$bin/bench_lines_printf128" "$bin/bench_writes128"
instructions "B6: the C program of one write first" "$bin/bench_one_line" "$bin/bench_one_line_static" "$bin/bench_empty_static" \
  "$bin/guardprog" "$bin/prefill1" "$bin/prefill2" "$bin/textplay1" "$bin/textplay2" "$bin/textplay3" \
  "$bin/daynames"

section "2. String statements as whole programs: B3 and B5"
run "$here/string_programs.sh" "$build"
echo "(instructions per statement: bench/string_programs.sh's programs under callgrind, see docs/performance.md)"

section "3. In-process: B2..B5 (rtbench)"
run taskset -c "${RTBENCH_CPU:-7}" "$bin/rtbench" --benchmark_repetitions="${RTBENCH_REPETITIONS:-5}" \
  --benchmark_enable_random_interleaving=true --benchmark_report_aggregates_only=true \
  --benchmark_filter="${RTBENCH_FILTER:-B2|B3|B4|B5}"

section "4. Real programs' allocations"
run "$here/traces.sh" "$build"

shopt -s nullglob
for script in "$here"/kz_*.sh; do
  section "5. $(basename "$script")"
  run "$script" "$build"
done

section "Targets"
python3 "$here/targets.py" "$log"
if [[ $failures != 0 ]]; then
  echo "all.sh: $failures part(s) failed"
  exit 1
fi
