#!/usr/bin/env bash
# The string statements as whole programs, against their peers, each program
# running 1,000,000 statements:
#   B3  integers into a string: the runtime's WriteStr statement
#       (string_programs_rt), the same statement in C on <kzrt/kzrt.h>
#       (string_programs_c), std::to_chars (string_programs_std), Free
#       Pascal's WriteStr and Str (string_programs_fpc, when built).
#   B5  s1 + ' jumps over ' + s2 into a bounded string: the runtime, std::string,
#       Free Pascal's string[80].
# The integers are made once (bench_inputs.h: fixed seed, the digit count
# uniform, both signs) into a file that every program reads, so each converts
# the same values without paying for their generation; the outputs (every
# result, one per line) are compared byte for byte before anything is timed.
# Times: ROUNDS rounds (default 10) of RUNS runs (default 10) of every command,
# timed as bench/timing.sh says (the commands in turn, in an order that
# rotates from round to round); each figure is the median over all runs, with
# the lowest and highest round median as the spread.  "net" takes off the
# median of the same program reading only its inputs (and starting and
# ending).
# Usage: bench/string_programs.sh [build-dir]   (default: build-bench)
# The programs are built by `cmake --build <build-dir> --target bench`.
set -euo pipefail

build=${1:-build-bench}
bin=$build/bin
rounds=${ROUNDS:-10}
runs=${RUNS:-10}
script=string_programs.sh
source "$(dirname "$0")/timing.sh"
require_tools
for program in string_programs_rt string_programs_std string_programs_c; do
  if [[ ! -x $bin/$program ]]; then
    echo "string_programs.sh: $bin/$program is missing; build the target bench first" >&2
    exit 2
  fi
done
fpc=1
if [[ ! -x $bin/string_programs_fpc ]]; then
  fpc=0
  echo "note: $bin/string_programs_fpc is missing (fpc was not found when the build was configured):" \
    "the Free Pascal peers are skipped" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# report NAME LABEL...: one row per command, the runtime's first, commands
# 0..n-1 the statements, n..2n-1 the same programs making their inputs only.
report() {
  local name=$1
  shift
  local n=$# k
  local rt rtnet whole net
  rt=$(wall "$name" 0)
  rtnet=$(awk -v a="$rt" -v b="$(wall "$name" "$n")" 'BEGIN { print a - b }')
  printf '%-28s %10s %16s %10s %12s %12s\n' program "whole ms" "round medians" "net ms" "rt / whole" "rt / net"
  for ((k = 0; k < n; k++)); do
    whole=$(wall "$name" "$k")
    net=$(awk -v a="$whole" -v b="$(wall "$name" "$((n + k))")" 'BEGIN { print a - b }')
    printf '%-28s %10s %16s %10s %12s %12s\n' "$1" "$(ms "$whole")" "$(spread "$name" "$k")" \
      "$(ms "$net")" "$(ratio "$rt" "$whole")" "$(ratio "$rtnet" "$net")"
    shift
  done
}

# The outputs of "PROGRAM JOB" against the runtime's REFERENCE ("program
# job"), byte for byte: every result, then the check line.
same() {
  local reference=$1 peer=$2
  $bin/$reference all >"$work/a"
  $bin/$peer all >"$work/b"
  cmp -s "$work/a" "$work/b" || { echo "string_programs.sh: '$peer all' differs from '$reference all'" >&2; exit 1; }
  cmp -s <($bin/$reference) <($bin/$peer) \
    || { echo "string_programs.sh: the check lines of '$peer' and '$reference' differ" >&2; exit 1; }
}

# measure NAME TITLE "LABEL=PROGRAM JOB"...: the runtime's first.
measure() {
  local name=$1 title=$2
  shift 2
  local labels=() commands=() inputs=() pair command
  local reference=${1#*=}
  echo "== $title"
  for pair in "$@"; do
    command=${pair#*=}
    [[ $command == string_programs_fpc* ]] && ((!fpc)) && continue
    same "$reference" "$command"
    labels+=("${pair%%=*}")
    commands+=("$bin/$command")
    inputs+=("$bin/$command inputs")
  done
  rounds "$name" "$rounds" "$runs" null 1 "${commands[@]}" "${inputs[@]}"
  report "$name" "${labels[@]}"
}

integers=$work/integers.bin
"$bin/string_programs_std" make-inputs "$integers"
measure b3 "B3: 1,000,000 integers into a string" "runtime WriteStr=string_programs_rt integers $integers" \
  "C on kzrt.h=string_programs_c integers $integers" \
  "std::to_chars=string_programs_std integers $integers" \
  "Free Pascal WriteStr=string_programs_fpc integers $integers" "Free Pascal Str=string_programs_fpc str $integers"
echo
measure b5 "B5: 1,000,000 times s1 + ' jumps over ' + s2 into a bounded string" \
  "runtime BoundedString<80>=string_programs_rt concat" "std::string=string_programs_std concat" \
  "Free Pascal string[80]=string_programs_fpc concat"
