# Sourced by the benchmark scripts: the commands timed by hyperfine (-N, no
# shell) in rounds, each round running every command in turn in an order that
# rotates from round to round, so that a change in the machine's load falls on
# all of them alike; medians from the runs' records; ratios and instruction
# counts.  The sourcing script sets $work (a scratch folder) and names itself
# in $script before it times anything.

# require_tools: hyperfine and jq, or a message and exit status 2.
require_tools() {
  local tool
  for tool in hyperfine jq; do
    if ! command -v $tool >/dev/null 2>&1; then
      echo "$script: $tool is missing; install it (apt-get install $tool)" >&2
      exit 2
    fi
  done
}

# rounds NAME ROUNDS RUNS OUTPUT WARMUP COMMAND...: times the commands in
# ROUNDS rounds of RUNS runs each, standard output to OUTPUT (null or a file),
# into $work/NAME.K.json for round K and command index I (NAME.K.I.json).
rounds() {
  local name=$1 count=$2 runs=$3 output=$4 warmup=$5
  shift 5
  local commands=("$@") n=$#
  for ((k = 0; k < count; k++)); do
    for ((j = 0; j < n; j++)); do
      local i=$(((j + k) % n))
      hyperfine -N -i --style none --warmup "$warmup" --runs "$runs" --output="$output" \
        --export-json "$work/$name.$k.$i.json" "${commands[$i]}" >/dev/null 2>"$work/hyperfine.log" \
        || { cat "$work/hyperfine.log" >&2; exit 1; }
    done
  done
}

# summary NAME INDEX: "wall user system" in seconds, medians as above.
summary() {
  jq -s -r '
    def median: sort | if length % 2 == 1 then .[length / 2 | floor]
                       else (.[length / 2 - 1] + .[length / 2]) / 2 end;
    [.[].results[0]] as $r
    | "\([$r[].times[]] | median) \([$r[].user] | median) \([$r[].system] | median)"' \
    "$work/$1".*."$2".json
}

# spread NAME INDEX: the smallest and largest round median of wall time, in ms.
spread() {
  jq -s -r '[.[].results[0].median * 1000] | "\(min * 100 | round / 100)..\(max * 100 | round / 100)"' \
    "$work/$1".*."$2".json
}

# tenth NAME INDEX: the 10th percentile of every run's wall time, in seconds:
# the runs the machine's load disturbed least.
tenth() { jq -s -r '[.[].results[0].times[]] | sort | .[length / 10 | floor]' "$work/$1".*."$2".json; }

# wall NAME INDEX, user NAME INDEX: the median wall or user time, in seconds.
wall() { summary "$1" "$2" | cut -d' ' -f1; }
user() { summary "$1" "$2" | cut -d' ' -f2; }

# ms SECONDS [DECIMALS]: the time in milliseconds, 1 decimal unless told.
ms() { awk -v s="$1" -v d="${2:-1}" 'BEGIN { printf "%." d "f", s * 1000 }'; }

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else printf "-" }'; }

# count_instructions [VALGRIND-OPTION...] COMMAND...: the instructions callgrind
# counts in one run of the command (its output dropped).
count_instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null |
    awk '/Collected :/ { print $NF }'
}
