#!/usr/bin/env bash
# The system calls and page faults of start-up and termination: for each
# program given, the calls it makes (strace -f -c; the calls that set up
# memory and signals by name) and its minor page faults (perf stat, else GNU
# time), the median of RUNS runs (default 21), standard output /dev/null.
# Usage: bench/startup_counts.sh PROGRAM...
# The counts do not depend on the machine's load, as the times of B6 do.
set -euo pipefail

runs=${STARTUP_COUNT_RUNS:-21}
if ! command -v strace >/dev/null 2>&1; then
  echo "note: strace is missing (apt-get install strace): the system calls are not counted" >&2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n | awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "-" }'; }

# faults PROGRAM: the minor page faults of one run.
faults() {
  if perf stat -x, -e minor-faults -o "$work/perf" "$1" >/dev/null 2>&1 </dev/null; then
    awk -F, '/minor-faults/ { print $1 }' "$work/perf"
  elif [[ -x /usr/bin/time ]]; then
    /usr/bin/time -f %R -o "$work/time" "$1" >/dev/null 2>&1 </dev/null
    tail -1 "$work/time"
  else
    echo -
  fi
}

# calls PROGRAM: "total mmap mprotect sigaction sigaltstack" of one run.
calls() {
  if ! command -v strace >/dev/null 2>&1; then
    echo "- - - - -"
    return
  fi
  # The counts stand also when the program ends with a failure.
  strace -f -c -U calls,name -o "$work/strace" "$1" >/dev/null 2>&1 </dev/null || true
  awk '
    $2 == "mmap" || $2 == "mmap2" { mmap += $1 }
    $2 == "mprotect" { mprotect += $1 }
    $2 == "rt_sigaction" || $2 == "sigaction" { sigaction += $1 }
    $2 == "sigaltstack" { alt += $1 }
    $2 == "total" { total = $1 }
    END { printf "%d %d %d %d %d\n", total, mmap, mprotect, sigaction, alt }' "$work/strace"
}

printf '%-22s %6s %5s %9s %10s %12s %7s\n' program calls mmap mprotect sigaction sigaltstack faults
for program in "$@"; do
  read -r total mmap mprotect sigaction alt < <(calls "$program")
  minflt=$(for ((r = 0; r < runs; r++)); do faults "$program"; done | median)
  printf '%-22s %6s %5s %9s %10s %12s %7s\n' "$(basename "$program")" "$total" "$mmap" "$mprotect" \
    "$sigaction" "$alt" "$minflt"
done
echo "(system calls of one run, strace -f -c; faults: minor page faults, the median of $runs runs)"
