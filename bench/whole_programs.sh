#!/usr/bin/env bash
# Whole-program benchmarks, timed with hyperfine, and their ratios to the
# peers measured in the same run.
#   B1  2,000,000 lines of WriteInteger(i, 8) + Writeln into a regular file,
#       against printf("%8d\r\n") into a regular file.
#   B6  start-up and termination of each sample, against a C program that
#       writes one line with write().
# Usage: bench/whole_programs.sh [build-dir]   (default: build)
# The programs are built by `cmake --build <build-dir> --target bench`.
set -euo pipefail

build=${1:-build}
bin=$build/bin
if ! command -v hyperfine >/dev/null 2>&1; then
  echo "whole_programs.sh: hyperfine is missing; install it (apt-get install hyperfine)" >&2
  exit 2
fi
if ! command -v jq >/dev/null 2>&1; then
  echo "whole_programs.sh: jq is missing; install it (apt-get install jq)" >&2
  exit 2
fi
for program in bench_lines_rt bench_lines_printf bench_lines_printf128 bench_one_line; do
  if [[ ! -x $bin/$program ]]; then
    echo "whole_programs.sh: $bin/$program is missing; build the target bench first" >&2
    exit 2
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Mean wall, user and system seconds of the command at index $2 of the
# export $1.
times_of() { jq -r ".results[$2] | \"\(.mean) \(.user) \(.system)\"" "$1"; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

echo "== B1: 2,000,000 lines into a regular file"
hyperfine -N --warmup 2 --runs "${B1_RUNS:-10}" --output="$work/lines.out" \
  --export-json "$work/b1.json" "$bin/bench_lines_rt" "$bin/bench_lines_printf" "$bin/bench_lines_printf128"
cmp -s <("$bin/bench_lines_rt") <("$bin/bench_lines_printf") \
  || echo "B1: note: the two programs' outputs differ" >&2
read -r rwall ruser rsys < <(times_of "$work/b1.json" 0)
read -r pwall puser psys < <(times_of "$work/b1.json" 1)
printf 'B1 ratio: user %s (target <= 0.8), wall %s (target <= 1.2), system %s\n' \
  "$(ratio "$ruser" "$puser")" "$(ratio "$rwall" "$pwall")" "$(ratio "$rsys" "$psys")"
# The same peer through a 128-byte buffer: what the buffer rule alone costs.
read -r bwall buser bsys < <(times_of "$work/b1.json" 2)
printf 'B1 against printf with a 128-byte buffer: user %s, wall %s, system %s\n' \
  "$(ratio "$ruser" "$buser")" "$(ratio "$rwall" "$bwall")" "$(ratio "$rsys" "$bsys")"
printf 'printf with a 128-byte buffer against printf: wall %s, system %s\n' \
  "$(ratio "$bwall" "$pwall")" "$(ratio "$bsys" "$psys")"

echo
echo "== B6: start-up and termination, against one write()"
samples=(guardprog prefill1 prefill2 textplay1 textplay2 textplay3 daynames)
commands=("$bin/bench_one_line")
for sample in "${samples[@]}"; do commands+=("$bin/$sample"); done
hyperfine -N -i --warmup 20 --runs "${B6_RUNS:-300}" --export-json "$work/b6.json" "${commands[@]}"
read -r pwall puser psys < <(times_of "$work/b6.json" 0)
printf '%-12s %10s %10s %8s\n' program "wall ms" "peer ms" ratio
for k in "${!samples[@]}"; do
  read -r wall user sys < <(times_of "$work/b6.json" $((k + 1)))
  printf '%-12s %10.3f %10.3f %8s\n' "${samples[$k]}" "$(awk -v t="$wall" 'BEGIN{print t*1000}')" \
    "$(awk -v t="$pwall" 'BEGIN{print t*1000}')" "$(ratio "$wall" "$pwall")"
done
echo "(B6 target: every ratio <= 1.2)"
