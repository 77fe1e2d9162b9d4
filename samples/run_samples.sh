#!/usr/bin/env bash
# Runs every sample program and shows, under a heading, what it prints and
# whether that is byte for byte its expected output (samples/NAME/expected-output.txt).
# A sample written in kz (NAME_kz, when the build has it) is compared with its
# C++ twin's output instead.  A difference is shown as a diff (CR as ^M).
# Lines end in CR LF.  The last line sums up; exit status 1 when any differs.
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
twin=$(mktemp)
trap 'rm -f "$output" "$twin"' EXIT
status=0 total=0 matched=0

# show_diff EXPECTED GOT: the lines that differ, control characters visible.
show_diff() {
  diff <(cat -v "$1") <(cat -v "$2") | sed 's/^/   /'
}

for run in "${runs[@]}"; do
  program=${run%%:*}
  sample=${run#*:}
  expected=$samples/$sample/expected-output.txt
  echo
  echo "== $program"
  ${KZRT_EMULATOR:-} "$bin/$program" > "$output"
  code=$?
  cat "$output"
  total=$((total + 1))
  if [ "$code" -eq 0 ] && cmp -s "$output" "$expected"; then
    echo "-- matches ${expected#"$2"/}"
    matched=$((matched + 1))
  else
    echo "-- DIFFERS from ${expected#"$2"/} (exit code $code)"
    show_diff "$expected" "$output"
    status=1
  fi
  # The same sample written in kz, against the program just run.
  if [ "$program" = "$sample" ] && [ -x "$bin/${program}_kz" ]; then
    cp "$output" "$twin"
    echo
    echo "== ${program}_kz"
    ${KZRT_EMULATOR:-} "$bin/${program}_kz" > "$output"
    code=$?
    cat "$output"
    total=$((total + 1))
    if [ "$code" -eq 0 ] && cmp -s "$output" "$twin"; then
      echo "-- matches samples/$sample/$sample.kz's C++ twin $program byte for byte"
      matched=$((matched + 1))
    else
      echo "-- DIFFERS from its C++ twin $program (exit code $code)"
      show_diff "$twin" "$output"
      status=1
    fi
  fi
done
echo
echo "samples: $matched of $total programs match"
exit $status
