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

# check PROGRAM REFERENCE VERDICT: runs the program under its heading and
# compares its output with the file REFERENCE; VERDICT names the reference.
check() {
  echo
  echo "== $1"
  ${KZRT_EMULATOR:-} "$bin/$1" > "$output"
  code=$?
  cat "$output"
  total=$((total + 1))
  if [ "$code" -eq 0 ] && cmp -s "$output" "$2"; then
    echo "-- matches $3"
    matched=$((matched + 1))
  else
    echo "-- DIFFERS from $3 (exit code $code)"
    show_diff "$2" "$output"
    status=1
  fi
}

for run in "${runs[@]}"; do
  program=${run%%:*}
  sample=${run#*:}
  expected=$samples/$sample/expected-output.txt
  check "$program" "$expected" "${expected#"$2"/}"
  # The same sample written in kz, against the program just run.
  if [ "$program" = "$sample" ] && [ -x "$bin/${program}_kz" ]; then
    cp "$output" "$twin"
    check "${program}_kz" "$twin" "samples/$sample/$sample.kz's C++ twin $program byte for byte"
  fi
done
echo
echo "samples: $matched of $total programs match"
exit $status
