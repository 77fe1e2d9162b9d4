#!/usr/bin/env bash
# Runs every fuzz target for SECONDS (default 60), all at once, each on a copy
# of its seed corpus in a temporary directory, so the repository is not
# written.  Fails when a target fails; its log and reproducer are kept in the
# temporary directory, whose name is printed.
#   fuzz/run.sh [SECONDS] [BUILD_DIR]
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
bin=${2:-build-fuzz}/bin
targets=(split_arguments_fuzz text_input_fuzz heap_script_fuzz real_output_fuzz string_temps_fuzz)
targets+=(command_line_fuzz key_reader_fuzz write_paths_fuzz)

# The runtime takes the fault signals itself (guard pages, arithmetic faults).
export ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:use_sigaltstack=0:detect_leaks=0:detect_stack_use_after_return=0
export UBSAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:allow_user_segv_handler=1:print_stacktrace=1:halt_on_error=1

work=$(mktemp -d /tmp/kzrt-fuzz-XXXXXX)
echo "fuzzing for ${seconds}s in $work"
declare -A pids
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp fuzz/corpus/"$t"/* "$work/$t/corpus/"
  "$bin/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=4096 \
    -handle_segv=0 -handle_bus=0 -handle_fpe=0 -handle_ill=0 -print_final_stats=1 \
    -artifact_prefix="$work/$t/artifacts/" "$work/$t/corpus" </dev/null >"$work/$t/log" 2>&1 &
  pids[$t]=$!
done

passed=0 failed=0
for t in "${targets[@]}"; do
  if wait "${pids[$t]}"; then
    passed=$((passed + 1))
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$t/log" | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]*' "$work/$t/log" | tail -1)
    echo "$t: passed, ${runs:-?} executions, $cov"
  else
    failed=$((failed + 1))
    echo "$t: FAILED"
    grep -v '^#' "$work/$t/log" | tail -40
    ls "$work/$t/artifacts"
  fi
done
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
