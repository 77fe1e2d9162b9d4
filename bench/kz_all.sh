#!/usr/bin/env bash
# The kz language's figures against their peers, all measured in one run:
#   front end  kzc --emit-c on generated programs of 10^4 and 10^5 lines
#              (bench/kz/generate_program.py; a module of 10^6 lines has more
#              statements than a module's line table holds, which kzc
#              refuses): lines a second, the growth from size to size
#              (linear: 10^5 / 10^4 about 10, the target within 12), against
#              Free Pascal compiling the same
#              programs without linking (fpc -O2 -Cn: its front end and code
#              generator, so it does more than kzc --emit-c).
#   B1, B5     the kz programs of bench/kz against the same programs written
#              by hand in C on <kzrt/kzrt.h> (bench/kz/*.c; target <= 1.05)
#              and against Free Pascal (bench/fpc; target: kz faster).
#              B1 writes into a regular file, then into /dev/null (its
#              instructions counted once), B5 to /dev/null.
#   B3         bench/kz/b3_integers.kz against string_programs_c (B3 by hand
#              in C on the header) and Free Pascal's WriteStr
#              (string_programs_fpc), each less its run reading the inputs
#              alone, since kz reads them as text and the peers as binary.
#   build      a 10^4-line program: kzc --emit-c, then the whole build
#              (kzc, the C compiler, the link), against fpc -O2 on the same
#              program with its link.
# Every group is timed as bench/timing.sh says: hyperfine -N in ROUNDS rounds
# of RUNS runs of every command, the order rotating from round to round;
# figures are medians over all runs, with the lowest and highest round
# median as the spread.  Instruction counts (callgrind, steady whatever the
# machine's load) are given beside them unless CALLGRIND=0.  Outputs of the
# programs are compared byte for byte before timing.
# Usage: bench/kz_all.sh [build-dir [front|code|build]]   (default: build, all)
#   FRONT_ROUNDS (5), CODE_ROUNDS (10), BUILD_ROUNDS (5) set the rounds;
#   SIZES (default "10000 100000") the front end's program sizes.
# The programs come from `cmake --build <build-dir> --target bench`; without
# fpc the Free Pascal figures are skipped with a note.
set -euo pipefail

build=${1:-build}
only=${2:-}
[[ -d $build/bin ]] || { echo "kz_all.sh: $build/bin is missing; build the project first" >&2; exit 2; }
bin=$(cd "$build/bin" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
script=kz_all.sh
source "$here/timing.sh"
require_tools
kzc=$bin/kzc
[[ -x $kzc ]] || { echo "$script: $kzc is missing; build the project first" >&2; exit 2; }
fpc=$(command -v fpc || true)
[[ -n $fpc ]] || echo "note: fpc was not found: the Free Pascal figures are skipped" >&2
callgrind=${CALLGRIND:-1}
command -v valgrind >/dev/null 2>&1 || callgrind=0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# fpc -Cn leaves its link script in the current folder.
cd "$work"

if [[ -z $only || $only == front ]]; then
  sizes=(${SIZES:-10000 100000})
  commands=()
  for n in "${sizes[@]}"; do
    python3 "$here/kz/generate_program.py" "$n" -o "$work/g$n.kz"
    commands+=("$kzc --emit-c $work/g$n.kz -o $work/g$n.c")
    "$kzc" --emit-c "$work/g$n.kz" -o "$work/g$n.c" || { echo "$script: kzc refuses $work/g$n.kz" >&2; exit 1; }
  done
  if [[ -n $fpc ]]; then
    for n in "${sizes[@]}"; do
      python3 "$here/kz/generate_program.py" "$n" --pascal -o "$work/g$n.pas"
      mkdir -p "$work/u$n"
      commands+=("$fpc -O2 -v0 -Cn -FU$work/u$n $work/g$n.pas")
      $fpc -O2 -v0 -Cn -FU"$work/u$n" "$work/g$n.pas" >"$work/fpc.log" 2>&1 ||
        { cat "$work/fpc.log" >&2; echo "$script: fpc refuses $work/g$n.pas" >&2; exit 1; }
    done
  fi
  rounds=${FRONT_ROUNDS:-5}
  echo "== The front end: kzc --emit-c on generated programs ($rounds rounds of 1 run)"
  rounds front "$rounds" 1 null 0 "${commands[@]}"
  printf '%-9s %8s %11s %18s %12s %9s %13s %10s\n' lines "kz ms" "lines/s" "round medians ms" "growth" "fpc ms" "fpc lines/s" "kz / fpc"
  previous=
  for i in "${!sizes[@]}"; do
    n=${sizes[$i]}
    lines=$(wc -l <"$work/g$n.kz")
    t=$(wall front "$i")
    growth=-
    [[ -n $previous ]] && growth=$(ratio "$t" "$previous")
    previous=$t
    fms=- flps=- fr=-
    if [[ -n $fpc ]]; then
      f=$(wall front "$((i + ${#sizes[@]}))")
      fms=$(ms "$f") flps=$(awk -v l="$lines" -v t="$f" 'BEGIN { printf "%.0f", l / t }') fr=$(ratio "$t" "$f")
    fi
    printf '%-9s %8s %11s %18s %12s %9s %13s %10s\n' "$lines" "$(ms "$t")" \
      "$(awk -v l="$lines" -v t="$t" 'BEGIN { printf "%.0f", l / t }')" "$(spread front "$i")" "$growth" \
      "$fms" "$flps" "$fr"
  done
  echo "(growth: the time over the previous size's; linear is about 10, the target within 12)"
  if ((callgrind)); then
    previous=
    for n in "${sizes[@]}"; do
      ((n > 100000)) && continue
      count=$(count_instructions "$kzc" --emit-c "$work/g$n.kz" -o /dev/null)
      printf 'instructions, %s lines: kzc --emit-c %s%s\n' "$n" "$count" \
        "${previous:+, growth $(ratio "$count" "$previous")}"
      previous=$count
    done
  fi
  echo
fi

# code NAME TITLE OUTPUT PROGRAM...: the kz program first, then its peers.
code() {
  local name=$1 title=$2 output=$3
  shift 3
  local programs=("$@") i rwall ruser callgrind=${CALLGRIND:-$callgrind}
  for i in "${programs[@]:1}"; do
    cmp -s <("${programs[0]}") <("$i") || { echo "$script: $i does not write what ${programs[0]} writes" >&2; exit 1; }
  done
  echo "== $title ($rounds rounds of 2 runs)"
  rounds "$name" "$rounds" 2 "$output" 1 "${programs[@]}"
  rwall=$(wall "$name" 0) ruser=$(user "$name" 0)
  printf '%-16s %9s %9s %18s %9s %9s %14s %8s\n' program "wall ms" "user ms" "round medians ms" "kz/wall" "kz/user" instructions "kz/instr"
  local rins=
  for i in "${!programs[@]}"; do
    local ins=- ir=-
    if ((callgrind)); then
      ins=$(count_instructions "${programs[$i]}")
      [[ -z $rins ]] && rins=$ins
      ir=$(ratio "$rins" "$ins")
    fi
    printf '%-16s %9s %9s %18s %9s %9s %14s %8s\n' "$(basename "${programs[$i]}")" "$(ms "$(wall "$name" "$i")")" \
      "$(ms "$(user "$name" "$i")")" "$(spread "$name" "$i")" "$(ratio "$rwall" "$(wall "$name" "$i")")" \
      "$(ratio "$ruser" "$(user "$name" "$i")")" "$ins" "$ir"
  done
  echo "(kz/...: kz_*'s median over the program's; targets: <= 1.05 against c_*, below 1 against fpc_*)"
  echo
}

# code_net: B3, whose programs read their inputs (kz a text file, the peers
# the binary file), so each is also timed reading its inputs alone, and the
# figures compared are the differences ("net"): the statements' own cost.
code_net() {
  local integers=$work/integers.bin text=$work/integers.txt i ins
  [[ -x $bin/kz_b3_integers && -x $bin/string_programs_c && -x $bin/string_programs_std ]] ||
    { echo "$script: kz_b3_integers, string_programs_c or string_programs_std is missing" >&2; exit 2; }
  "$bin/string_programs_std" make-inputs "$integers"
  "$bin/string_programs_c" integers "$integers" all >"$text"
  local b3=("$bin/kz_b3_integers integers $text" "$bin/string_programs_c integers $integers")
  [[ -x $bin/string_programs_fpc ]] && b3+=("$bin/string_programs_fpc integers $integers")
  local n=${#b3[@]} inputs=()
  for i in "${!b3[@]}"; do
    inputs+=("${b3[$i]} inputs")
    ((i == 0)) && continue
    cmp -s <(${b3[0]} all) <(${b3[$i]} all) && cmp -s <(${b3[0]}) <(${b3[$i]}) ||
      { echo "$script: ${b3[$i]} does not write what ${b3[0]} writes" >&2; exit 1; }
  done
  echo "== B3: 1,000,000 integers into a string(16), writestr(s, x) ($rounds rounds of 2 runs)"
  rounds b3 "$rounds" 2 null 1 "${b3[@]}" "${inputs[@]}"
  printf '%-22s %9s %18s %10s %9s %15s %15s %8s\n' program "wall ms" "round medians ms" "inputs ms" "net ms" \
    "instructions" "net instr" "kz/net"
  local rnet= rins=
  for i in "${!b3[@]}"; do
    local w a net ir=- nins=- iw=-
    w=$(wall b3 "$i") a=$(wall b3 "$((i + n))")
    net=$(awk -v a="$w" -v b="$a" 'BEGIN { print a - b }')
    [[ -z $rnet ]] && rnet=$net
    if ((callgrind)); then
      iw=$(count_instructions ${b3[$i]})
      nins=$((iw - $(count_instructions ${inputs[$i]})))
      [[ -z $rins ]] && rins=$nins
      ir=$(ratio "$rins" "$nins")
    fi
    printf '%-22s %9s %18s %10s %9s %15s %15s %8s\n' "$(basename "${b3[$i]%% *}")" "$(ms "$w")" \
      "$(spread b3 "$i")" "$(ms "$a")" "$(ms "$net")" "$iw" "$nins" "wall $(ratio "$rnet" "$net"), instr $ir"
  done
  echo "(net: the run less the same program reading its inputs alone; targets: <= 1.05 against"
  echo " string_programs_c, below 1 against string_programs_fpc, Free Pascal's WriteStr)"
  echo
}

if [[ -z $only || $only == code ]]; then
  rounds=${CODE_ROUNDS:-10}
  for p in kz_b1_lines c_b1_lines kz_b5_concat c_b5_concat; do
    [[ -x $bin/$p ]] || { echo "$script: $bin/$p is missing; build the target bench first" >&2; exit 2; }
  done
  b1=("$bin/kz_b1_lines" "$bin/c_b1_lines")
  b5=("$bin/kz_b5_concat" "$bin/c_b5_concat")
  [[ -x $bin/fpc_b1_lines ]] && b1+=("$bin/fpc_b1_lines")
  [[ -x $bin/fpc_b5_concat ]] && b5+=("$bin/fpc_b5_concat")
  code b1 "B1: 2,000,000 lines of writeln(i:8) into a regular file" "$work/lines.out" "${b1[@]}"
  CALLGRIND=0 code b1null "B1: the same into /dev/null" null "${b1[@]}"
  code b5 "B5: 1,000,000 times r := s1 + \" jumps over \" + s2 into a string(80)" null "${b5[@]}"
  code_net
fi

if [[ -z $only || $only == build ]]; then
  rounds=${BUILD_ROUNDS:-5}
  python3 "$here/kz/generate_program.py" 10000 -o "$work/b.kz"
  commands=("$kzc --emit-c $work/b.kz -o $work/b.c" "$kzc $work/b.kz -o $work/b_kz")
  if [[ -n $fpc ]]; then
    python3 "$here/kz/generate_program.py" 10000 --pascal -o "$work/b.pas"
    mkdir -p "$work/bu"
    commands+=("$fpc -O2 -v0 -FU$work/bu -o$work/b_pas $work/b.pas")
  fi
  echo "== Build time of a 10^4-line program ($rounds rounds of 1 run)"
  rounds build "$rounds" 1 null 0 "${commands[@]}"
  kz=$(wall build 1) front=$(wall build 0)
  printf '%-34s %9s %18s\n' step "wall ms" "round medians ms"
  printf '%-34s %9s %18s\n' "kzc --emit-c" "$(ms "$front")" "$(spread build 0)"
  printf '%-34s %9s %18s\n' "kzc (front end, cc -O2, link)" "$(ms "$kz")" "$(spread build 1)"
  printf '%-34s %9s\n' "  of which the C compiler and link" \
    "$(awk -v a="$kz" -v b="$front" 'BEGIN { printf "%.1f", (a - b) * 1000 }')"
  if [[ -n $fpc ]]; then
    printf '%-34s %9s %18s\n' "fpc -O2 (with its link)" "$(ms "$(wall build 2)")" "$(spread build 2)"
    echo "(kzc / fpc: $(ratio "$kz" "$(wall build 2)"); the programs' outputs:" \
      "$(cmp -s <("$work/b_kz") <("$work/b_pas") && echo the same || echo DIFFERENT))"
  fi
fi
