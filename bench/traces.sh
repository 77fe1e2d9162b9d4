#!/usr/bin/env bash
# Real programs' allocations replayed against the runtime's heap and the
# peers (glibc's malloc; jemalloc and mimalloc when installed, Debian's
# libjemalloc-dev and libmimalloc-dev).  The programs are recorded here, on
# this machine, with the LD_PRELOAD logger (trace_logger.so, into
# $KZ_TRACE.<pid>; a program's largest log is its own, a compiler driver's
# children write theirs beside it):
#   cc1plus   g++ -O2 -c compiler/checker/checker.cpp (the compiler proper)
#   perl      counting the words of docs/*.md (10 copies) and sorting them
#             by count
#   python    json: a generated document (fixed seed) dumped and loaded,
#             PYTHONMALLOC=malloc so that every object is malloc's
#   jq        the words of a generated file of 3,000 lines grouped and
#             counted (jq -R: every word a JSON string)
# Each log becomes a replay script (trace_convert), replayed by trace_replay
# with each heap in ROUNDS rounds (default 7), each round running every
# (trace, heap) pair once in an order that rotates from round to round.
# Figures: the median of the replay's wall time over the rounds with the
# lowest and highest, the peak resident memory the replay added (median),
# the ratio to glibc's, and the instructions of the replay loop alone
# (callgrind, one run each; CALLGRIND=0 leaves them out).  Targets: time
# <= 1.5 x glibc, peak memory <= 1.2 x glibc.
# SCRIPTS=DIR keeps the replay scripts in DIR and replays those found there
# instead of recording again (to compare changes of the heap on the same
# allocations).
# Usage: bench/traces.sh [build-dir]   (default: build-bench; the tools are
# built with `all`)
set -euo pipefail

build=${1:-build-bench}
bin=$(cd "$build/bin" && pwd)
rounds=${ROUNDS:-7}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
script=traces.sh
source "$source_dir/bench/timing.sh"
for tool in trace_logger.so trace_convert trace_replay; do
  if [[ ! -e $bin/$tool ]]; then
    echo "traces.sh: $bin/$tool is missing; build the tree first" >&2
    exit 2
  fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

heaps=(runtime glibc)
for peer in jemalloc mimalloc; do
  if "$bin/trace_replay" /dev/null $peer >/dev/null 2>&1 || [[ $? != 3 ]]; then
    heaps+=($peer)
  else
    echo "note: $peer is not installed (libjemalloc-dev, libmimalloc-dev): its figures are skipped" >&2
  fi
done

# record NAME COMMAND...: runs the command under the logger; the largest log
# becomes $work/NAME.script.
record() {
  local name=$1
  shift
  if [[ -n ${SCRIPTS:-} && -s $SCRIPTS/$name.script ]]; then
    printf '%-8s (kept) ' "$name"
    cp "$SCRIPTS/$name.script" "$work/$name.script"
    echo
    return
  fi
  mkdir "$work/$name.logs"
  KZ_TRACE=$work/$name.logs/log LD_PRELOAD=$bin/trace_logger.so "$@" >"$work/$name.out"
  local log
  log=$(ls -S "$work/$name.logs"/log.* | head -1)
  printf '%-8s ' "$name"
  "$bin/trace_convert" "$log" "$work/$name.script"
  rm -rf "$work/$name.logs"
  if [[ -n ${SCRIPTS:-} ]]; then mkdir -p "$SCRIPTS" && cp "$work/$name.script" "$SCRIPTS/"; fi
}

for k in 1 2 3 4 5 6 7 8 9 10; do cat "$source_dir"/docs/*.md; done >"$work/words.txt"
perl -e 'srand(41); my @w = map { join "", map { chr(97 + int rand 26) } 1 .. 1 + int rand 9 } 1 .. 30000;
         for (1 .. 3000) { print join(" ", map { $w[int rand @w] } 1 .. 8), "\n" }' >"$work/lines.txt"

echo "== Recording (calls of the program, blocks and releases of its script)"
record cc1plus g++ -O2 -std=c++20 -I"$source_dir/compiler" -I"$source_dir/include" -I"$source_dir/runtime" \
  -c "$source_dir/compiler/checker/checker.cpp" -o "$work/checker.o"
record perl perl -e 'my %c; while (<>) { $c{lc $1}++ while /(\w+)/g }
  print "$_ $c{$_}\n" for sort { $c{$b} <=> $c{$a} || $a cmp $b } keys %c' "$work/words.txt"
PYTHONMALLOC=malloc record python /usr/bin/python3 -c '
import json, random
random.seed(43)
def item(depth):
    if depth == 0 or random.random() < 0.3:
        return random.choice([random.randint(-10**9, 10**9), random.random(), "w%d" % random.randint(0, 99999), None, True])
    if random.random() < 0.5:
        return [item(depth - 1) for _ in range(random.randint(1, 8))]
    return {"k%d" % random.randint(0, 999): item(depth - 1) for _ in range(random.randint(1, 8))}
doc = [item(6) for _ in range(80)]
text = json.dumps(doc)
assert json.loads(text) == doc
print(len(text))'
record jq jq -R -n -c '[inputs | splits(" ")] | group_by(.) | map([.[0], length]) | sort_by(-.[1]) | .[:5]' \
  "$work/lines.txt"
traces=(cc1plus perl python jq)

# Every replay once with the checks: a heap that handed out overlapping blocks
# would show here, not in the figures.
for trace in "${traces[@]}"; do
  for heap in "${heaps[@]}"; do
    "$bin/trace_replay" "$work/$trace.script" $heap --check >/dev/null
  done
done

echo
echo "== Replays ($rounds rounds, the order rotating)"
pairs=()
for trace in "${traces[@]}"; do for heap in "${heaps[@]}"; do pairs+=("$trace $heap"); done; done
n=${#pairs[@]}
for ((k = 0; k < rounds; k++)); do
  for ((j = 0; j < n; j++)); do
    read -r trace heap <<<"${pairs[$(((j + k * 3) % n))]}"
    if ! "$bin/trace_replay" "$work/$trace.script" $heap >"$work/run" 2>"$work/run.err"; then
      echo "traces.sh: the replay of $trace with $heap failed (status $?): $(head -c 400 "$work/run.err")" >&2
      cp "$work/$trace.script" "${TMPDIR:-/tmp}/failed-$trace.script" && echo "  its script: ${TMPDIR:-/tmp}/failed-$trace.script" >&2
      exit 1
    fi
    sed "s/^/$trace /" "$work/run" >>"$work/runs"
  done
done

if [[ ${CALLGRIND:-1} != 0 ]] && command -v valgrind >/dev/null; then
  for pair in "${pairs[@]}"; do
    read -r trace heap <<<"$pair"
    # The replayer starts itself again for jemalloc's static TLS unless the
    # setting is there already; under valgrind it must be.
    count=$(GLIBC_TUNABLES=${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.rtld.optional_static_tls=65536 \
      count_instructions --instr-atstart=no "$bin/trace_replay" "$work/$trace.script" $heap)
    [[ -n $count ]] && echo "$trace $heap $count" >>"$work/instructions"
  done
fi
touch "$work/instructions"

# The table: per trace, every heap's median, spread and ratio to glibc.
awk -v heaps="${heaps[*]}" '
  function median(list, count,   sorted, i, j, t) {
    for (i = 1; i <= count; i++) sorted[i] = list[i]
    for (i = 2; i <= count; i++) for (j = i; j > 1 && sorted[j - 1] > sorted[j]; j--) {
      t = sorted[j]; sorted[j] = sorted[j - 1]; sorted[j - 1] = t }
    low = sorted[1]; high = sorted[count]
    return count % 2 ? sorted[(count + 1) / 2] : (sorted[count / 2] + sorted[count / 2 + 1]) / 2
  }
  FILENAME ~ /instructions$/ { instr[$1 " " $2] = $3; next }
  { key = $1 " " $2; n[key]++; wall[key, n[key]] = $4; peak[key, n[key]] = $6; steps[$1] = $8
    large[$1] = $10; largemax[$1] = $12; if (!($1 in seen)) { seen[$1] = 1; order[++traces] = $1 } }
  END {
    split(heaps, h, " ")
    printf "%-8s %-9s %10s %17s %6s %9s %6s %14s %6s\n", "trace", "heap", "wall ms", "rounds ms", "ratio",
      "peak MB", "ratio", "instructions", "ratio"
    for (t = 1; t <= traces; t++) {
      tr = order[t]
      for (i in h) {
        key = tr " " h[i]
        for (r = 1; r <= n[key]; r++) { w[r] = wall[key, r]; p[r] = peak[key, r] }
        mw[i] = median(w, n[key]); lw[i] = low; hw[i] = high
        mp[i] = median(p, n[key])
      }
      for (i = 1; i <= length(h); i++) {
        key = tr " " h[i]
        ins = (key in instr) ? instr[key] : ""; gins = instr[tr " glibc"]
        printf "%-8s %-9s %10.2f %8.2f..%-8.2f %6.2f %9.1f %6.2f %14s %6s\n", tr, h[i], mw[i] * 1000,
          lw[i] * 1000, hw[i] * 1000, mw[i] / mw[2], mp[i] / 1024, (mp[2] > 0 ? mp[i] / mp[2] : 0), ins,
          (ins != "" && gins > 0) ? sprintf("%.2f", ins / gins) : ""
      }
      printf "%-8s %s steps; runtime: %s blocks above 16 MB through mmap (largest %s bytes); time %s, memory %s\n",
        tr, steps[tr], large[tr], largemax[tr], (mw[1] <= 1.5 * mw[2] ? "met" : "missed"),
        (mp[1] <= 1.2 * mp[2] ? "met" : "missed")
    }
    print "(ratios: the heap over glibc; targets: runtime time <= 1.5, peak memory <= 1.2)"
  }' "$work/instructions" "$work/runs"
