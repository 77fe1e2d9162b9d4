#!/usr/bin/env bash
# Smoke test of the front end's benchmark input: a generated program of
# 2,000 lines compiles with kzc and runs, and when fpc is there its Pascal
# form writes the same bytes (the build-time peer computes what kz does).
# Usage: check_generated.sh KZC FOLDER
set -euo pipefail
kzc=$1 folder=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$folder" && mkdir -p "$folder/units" && cd "$folder"
python3 "$here/generate_program.py" 2000 -o g.kz
"$kzc" g.kz -o g_kz
./g_kz >kz.out
[[ -s kz.out ]] || { echo "the kz program wrote nothing" >&2; exit 1; }
if command -v fpc >/dev/null 2>&1; then
  python3 "$here/generate_program.py" 2000 --pascal -o g.pas
  fpc -O2 -v0 -FUunits -og_pas g.pas >fpc.log 2>&1 || { cat fpc.log >&2; exit 1; }
  ./g_pas >pas.out
  cmp kz.out pas.out || { echo "the two forms write different bytes" >&2; exit 1; }
else
  echo "fpc not found: the Pascal form is not compared"
fi
