#!/usr/bin/env bash
# Whole-program benchmarks and their ratios to the peers measured in the same
# run.
#   B1  2,000,000 lines of WriteInteger(i, 8) + Writeln, against
#       printf("%8d\r\n") (as it is and through a 128-byte buffer) and the same
#       program compiled by Free Pascal; standard output a regular file, then
#       /dev/null.
#   B6  start-up and termination: the C program that writes one line with
#       write(), dynamically and statically linked, the same program compiled
#       by Free Pascal, the empty static floor and each sample, timed from
#       spawn to reap (bench/startup.sh); standard output /dev/null; then the
#       system calls and page faults of each (bench/startup_counts.sh).
# Method (B1): the commands are timed by hyperfine (-N, no shell) in rounds; each
# round runs every command in turn, in an order that rotates from round to
# round, so that a change in the machine's load falls on all of them alike.
# Wall time is the median of every run; user and system time the median of
# the rounds' means (hyperfine gives those per round).  The programs take no
# input; every peer writes the same bytes, which are compared before timing.
# Usage: bench/whole_programs.sh [build-dir [B1|B6]]   (default: build, both)
#   B1_ROUNDS, B1_RUNS (runs per round), B6_ROUNDS, B6_RUNS (spawns per
#   round) set the counts.
# The programs are built by `cmake --build <build-dir> --target bench`; the
# Free Pascal peers when fpc was found (otherwise they are skipped with a note).
set -euo pipefail

build=${1:-build}
only=${2:-}
bin=$build/bin
script=whole_programs.sh
source "$(dirname "$0")/timing.sh"
require_tools
for program in bench_lines_rt bench_lines_printf bench_lines_printf128 bench_one_line; do
  if [[ ! -x $bin/$program ]]; then
    echo "whole_programs.sh: $bin/$program is missing; build the target bench first" >&2
    exit 2
  fi
done
fpc_b1=$bin/fpc_b1_lines
fpc_b6=$bin/fpc_b6_hello
if [[ ! -x $fpc_b1 || ! -x $fpc_b6 ]]; then
  echo "note: the Free Pascal peers are not built (fpc was not found): their figures are skipped" >&2
  fpc_b1= fpc_b6=
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

same_output() {
  local reference=$1
  shift
  "$reference" >"$work/reference.out"
  for peer in "$@"; do
    if ! cmp -s "$work/reference.out" <("$peer"); then
      echo "whole_programs.sh: $peer does not write the same bytes as $reference" >&2
      exit 1
    fi
  done
}

b1=("$bin/bench_lines_rt" "$bin/bench_lines_printf" "$bin/bench_lines_printf128")
[[ -n $fpc_b1 ]] && b1+=("$fpc_b1")
same_output "${b1[@]}"
b1+=("$bin/bench_writes128")
b1_rounds=${B1_ROUNDS:-10}
b1_runs=${B1_RUNS:-2}

b1_table() {
  local name=$1
  read -r rwall ruser rsys < <(summary "$name" 0)
  printf '%-22s %9s %9s %9s %9s %9s  %s\n' program "wall ms" "user ms" "sys ms" "wall" "sys" \
    "round medians ms"
  for i in "${!b1[@]}"; do
    read -r wall user sys < <(summary "$name" "$i")
    printf '%-22s %9s %9s %9s %9s %9s  %s\n' "$(basename "${b1[$i]}")" "$(ms "$wall" 3)" "$(ms "$user" 3)" \
      "$(ms "$sys" 3)" "$(ratio "$rwall" "$wall")" "$(ratio "$rsys" "$sys")" "$(spread "$name" "$i")"
  done
  echo "(the ratios: bench_lines_rt's median over the program's; bench_writes128 is the floor, the"
  echo " 128-byte writes alone; user time is sampled by the scheduler's ticks here, so it has no ratio:"
  echo " bench/all.sh counts the instructions instead)"
}

if [[ $only != B6 ]]; then
echo "== B1: 2,000,000 lines into a regular file ($b1_rounds rounds of $b1_runs runs)"
rounds b1file "$b1_rounds" "$b1_runs" "$work/lines.out" 1 "${b1[@]}"
b1_table b1file
echo "(target: the formatting <= 0.7 x printf, in instructions: bench/all.sh)"

echo
echo "== B1: 2,000,000 lines into /dev/null ($b1_rounds rounds of $b1_runs runs)"
rounds b1null "$b1_rounds" "$b1_runs" null 1 "${b1[@]}"
b1_table b1null
echo "(target: wall <= 1.0 x printf)"
echo
fi
[[ $only == B1 ]] && exit 0

b6=("$bin/bench_one_line")
[[ -n $fpc_b6 ]] && b6+=("$fpc_b6")
b6+=("$bin/bench_one_line_static")
same_output "${b6[@]}"
# Timed from spawn to reap in rotating rounds on pinned cores, with the
# static peers, the floor and the calls and faults of each (startup.sh).
ROUNDS=${B6_ROUNDS:-${ROUNDS:-100}} SPAWNS=${B6_RUNS:-${SPAWNS:-20}} "$(dirname "$0")/startup.sh" "$build"
