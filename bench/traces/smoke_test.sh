#!/usr/bin/env bash
# Records sort's allocations on a small input, converts them and replays the
# script with the checks on every heap that is there (jemalloc and mimalloc
# report status 3 when they are not installed).
set -euo pipefail
logger=$1 convert=$2 replay=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seq 1 20000 | sed 's/$/ words of a line/' >"$work/input"
KZ_TRACE=$work/log LD_PRELOAD=$logger sort -r "$work/input" >"$work/sorted"
sort -r "$work/input" | cmp - "$work/sorted"
log=$(ls -S "$work"/log.* | head -1)
"$convert" "$log" "$work/script" >"$work/convert.out"
grep -q 'blocks [1-9]' "$work/convert.out"
for heap in runtime glibc jemalloc mimalloc; do
  status=0
  "$replay" "$work/script" $heap --check >"$work/replay.out" || status=$?
  if [[ $status == 3 ]]; then continue; fi
  [[ $status == 0 ]] || { echo "replay on $heap failed ($status)"; exit 1; }
  grep -q "^$heap seconds" "$work/replay.out"
done
echo ok
