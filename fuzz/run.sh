#!/usr/bin/env bash
# Runs every fuzz target at once, each on a copy of its seed corpus in a
# temporary directory whose name is printed.  Fails when a target fails; its
# log and reproducer are kept there.
#
#   fuzz/run.sh [SECONDS] [BUILD_DIR]
#       every target for SECONDS (default 60) on one core each (the CI run).
#   fuzz/run.sh --long SECONDS [--keep] [BUILD_DIR]
#       every target for SECONDS on all the cores, shared out among the
#       targets (libFuzzer's fork mode).  With --keep, what a corpus grew that
#       adds coverage is merged back into fuzz/corpus/TARGET.
# FUZZ_TARGETS="name ..." runs only those targets.
set -uo pipefail
cd "$(dirname "$0")/.."

long=0 keep=0
if [ "${1:-}" = --long ]; then
  long=1
  shift
  [ $# -ge 1 ] || { echo "usage: fuzz/run.sh --long SECONDS [--keep] [BUILD_DIR]" >&2; exit 2; }
fi
seconds=${1:-60}
shift || true
if [ "${1:-}" = --keep ]; then
  [ "$long" -eq 1 ] || { echo "--keep goes with --long" >&2; exit 2; }
  keep=1
  shift
fi
bin=$(realpath "${1:-build-fuzz}")/bin
case $seconds in '' | *[!0-9]*) echo "not a number of seconds: $seconds" >&2; exit 2 ;; esac

targets=(split_arguments_fuzz text_input_fuzz heap_script_fuzz real_output_fuzz string_temps_fuzz)
targets+=(command_line_fuzz key_reader_fuzz write_paths_fuzz kzc_front_fuzz)
if [ -n "${FUZZ_TARGETS:-}" ]; then
  read -ra targets <<<"$FUZZ_TARGETS"
  for t in "${targets[@]}"; do
    [ -d fuzz/corpus/"$t" ] || { echo "no such target: $t" >&2; exit 2; }
  done
fi

# The longest input worth mutating: past it a target reads no more bytes, or
# the bytes it reads only lengthen the same kind of run.
declare -A max_len=(
  [heap_script_fuzz]=512    # 128 steps of at most 4 bytes
  [text_input_fuzz]=1024    # a stream of eight refills of the 128-byte buffer and more
  [write_paths_fuzz]=2048   # 12 statements; longer inputs only lengthen strings and scripts
)

# The runtime takes the fault signals itself (guard pages, arithmetic faults).
export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_leaks=0:detect_stack_use_after_return=0
export UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:print_stacktrace=1:halt_on_error=1

jobs=1
if [ "$long" -eq 1 ]; then
  cores=$(nproc)
  jobs=$((cores / ${#targets[@]}))
  [ "$jobs" -ge 1 ] || jobs=1
fi

work=$(mktemp -d /tmp/kzrt-fuzz-XXXXXX)
echo "fuzzing for ${seconds}s in $work, $jobs job(s) per target"
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp fuzz/corpus/"$t"/* "$work/$t/corpus/"
  mode=()
  [ "$jobs" -gt 1 ] && mode=(-fork="$jobs")
  # Leaks: the runtime's arenas and stacks live for the whole process.
  "$bin/$t" "${mode[@]}" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 \
    -max_len="${max_len[$t]:-4096}" -detect_leaks=0 -handle_segv=0 -handle_bus=0 -handle_fpe=0 -handle_ill=0 \
    -print_final_stats=1 -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" </dev/null >"$work/$t/log" 2>&1 &
  pids[$t]=$!
done

# Executions: the final stats of a single process, or the fork mode's last
# progress line, which counts every job's.
executions() {
  local n
  n=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$1" | grep -o '[0-9]*$' | tail -1)
  [ -n "$n" ] || n=$(grep -o '^#[0-9]*:' "$1" | tail -1 | tr -d '#:')
  echo "${n:-?}"
}

passed=0 failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    passed=$((passed + 1))
    runs=$(executions "$work/$t/log")
    cov=$(grep -o 'cov: [0-9]*' "$work/$t/log" | tail -1)
    rate='?'
    [ "$runs" != '?' ] && [ "$seconds" -gt 0 ] && rate=$((runs / seconds / jobs))
    echo "$t: passed, $runs executions ($rate/s per job), $cov"
    if [ "$keep" -eq 1 ]; then
      before=$(ls fuzz/corpus/"$t" | wc -l)
      "$bin/$t" -merge=1 -max_len="${max_len[$t]:-4096}" -handle_segv=0 -handle_bus=0 -handle_fpe=0 -handle_ill=0 \
        fuzz/corpus/"$t" "$work/$t/corpus" >"$work/$t/merge.log" 2>&1 ||
        { echo "$t: merge failed, see $work/$t/merge.log"; failed=$((failed + 1)); }
      echo "$t: corpus $before -> $(ls fuzz/corpus/"$t" | wc -l) inputs"
    fi
  else
    failed=$((failed + 1))
    echo "$t: FAILED"
    grep -v '^#' "$work/$t/log" | tail -40
    ls "$work/$t/artifacts"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
