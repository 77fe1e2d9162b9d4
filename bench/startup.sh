#!/usr/bin/env bash
# B6, start-up and termination: every sample against the dynamically linked
# C program that makes one write (bench/one_line.c, the peer), the same
# program linked static-pie as the samples are, the same program compiled by
# Free Pascal when it was built, and the floor, an empty static C program.
#   1. wall time from spawn to reap (bench_startup_timer): ROUNDS rounds
#      (default 100) of SPAWNS spawns (default 20) of each program, the
#      order rotating from round to round, pinned to the cores CPUS
#      (default 9-11; the children inherit them); medians, 10th and 90th
#      percentiles, the spread of the round medians, and the minor page
#      faults of every spawn (wait4);
#   2. the system calls by name and the page faults of each
#      (bench/startup_counts.sh).
# The programs are copied into one scratch folder first: a file the linker
# has just written takes more page faults at its first runs than a copy
# (its text is mapped a page at a time), so a rebuilt sample would lose
# against an older peer.
# Usage: bench/startup.sh [build-dir]   (default: build)
#   ROUNDS, SPAWNS, CPUS set the counts and the cores.
set -euo pipefail

build=${1:-build}
bin=$build/bin
here=$(dirname "$0")
for program in bench_startup_timer bench_one_line bench_one_line_static bench_empty_static guardprog; do
  if [[ ! -x $bin/$program ]]; then
    echo "startup.sh: $bin/$program is missing; build the target bench first" >&2
    exit 2
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

programs=(bench_one_line bench_one_line_static)
[[ -x $bin/fpc_b6_hello ]] && programs+=(fpc_b6_hello)
programs+=(bench_empty_static guardprog prefill1 prefill2 textplay1 textplay2 textplay3 daynames)
copies=()
for program in "${programs[@]}"; do
  cp "$bin/$program" "$work/$program"
  copies+=("$work/$program")
done

rounds=${ROUNDS:-100}
spawns=${SPAWNS:-20}
cpus=${CPUS:-9-11}
echo "== B6: start-up and termination, spawn to reap ($rounds rounds of $spawns spawns, cores $cpus;"
echo "   load average before: $(cut -d' ' -f1-3 /proc/loadavg))"
taskset -c "$cpus" "$bin/bench_startup_timer" "$rounds" "$spawns" "${copies[@]}" | tee "$work/times"
echo "   load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
awk '
  $1 ~ /^(guardprog|prefill|textplay|daynames)/ {
    if (low == "" || $7 < low) low = $7
    if (high == "" || $7 > high) high = $7
  }
  END {
    if (low == "") exit
    printf "B6 samples / dynamic C program (median): %s .. %s; target <= 0.9: %s\n", low, high,
      high <= 0.9 ? "met" : "missed"
  }' "$work/times"

echo
echo "== B6: system calls and page faults of start-up and termination"
"$here/startup_counts.sh" "${copies[@]}"
