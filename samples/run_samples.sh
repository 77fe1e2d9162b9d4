#!/usr/bin/env bash
# Runs every sample program and shows, under a heading, what it prints and
# whether that is byte for byte its expected output (samples/NAME/expected-output.txt).
# Lines end in CR LF.  Exit status 1 when any sample differs.
#   run_samples.sh BIN_DIR SOURCE_DIR
# In a cross build KZRT_EMULATOR holds the emulator's command, which runs each
# program.
set -u
bin=$1
samples=$2/samples
# program and the sample directory that holds its expected output
runs=(guardprog:guardprog prefill1:prefill1 prefill2:prefill2 textplay1:textplay1 textplay1_c:textplay1
      textplay2:textplay2 textplay3:textplay3 daynames:daynames)
output=$(mktemp)
trap 'rm -f "$output"' EXIT
status=0
for run in "${runs[@]}"; do
  program=${run%%:*}
  expected=$samples/${run#*:}/expected-output.txt
  echo
  echo "== $program"
  ${KZRT_EMULATOR:-} "$bin/$program" > "$output"
  code=$?
  cat "$output"
  if [ "$code" -eq 0 ] && cmp -s "$output" "$expected"; then
    echo "-- matches ${expected#"$2"/}"
  else
    echo "-- DIFFERS from ${expected#"$2"/} (exit code $code)"
    status=1
  fi
done
exit $status
