#!/usr/bin/env bash
# The benchmark modes of the program on two cores, beside their peers in the
# same run:
#   ardelune-studio --bench on a 24 MP DNG made from a real photo
#       vs dcraw_emu on the same file (same LibRaw; AHD, camera white balance,
#          16-bit linear output thrown away), full and half size;
#   ardelune-studio --bench-catalog 100000
#       vs the same 100,000 INSERTs through the sqlite3 shell in one
#          transaction (arl_bench_app bench_modes, which also times the mode's
#          insertion road and one A/B comparison of a 3000 x 2000 pair).
# Peers come from Debian for timing only (libraw-bin, sqlite3). The modes run
# with a home folder of their own, so the user's settings are untouched.
# Usage, from the top folder after a build:
#   bench/bench_modes_peers.sh [cpus] [runs]      (defaults: 0,1 and 3)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
runs=${2:-3}
dir=${ARL_BENCH_MODES:-/tmp/arl-bench-modes}
prog=$top/build/app/ardelune-studio
bench=("$top/build/bench/arl_bench_app" bench_modes)
mkdir -p "$dir" "$top/build/tools"
make -s -C "$top/../shared/tools/make-dng" O="$top/build/tools" >/dev/null
dng=$dir/synth24.dng
[ -f "$dng" ] || "$top/build/tools/make-dng" "$top/../shared/testdata/jpeg/Nikon_D3100_DSC_0007.JPG" "$dng" >/dev/null
maison=$(mktemp -d)
trap 'rm -rf "$maison"' EXIT
mkdir -p -m 700 "$maison/run"
mode() { HOME=$maison XDG_RUNTIME_DIR=$maison/run QT_QPA_PLATFORM=offscreen taskset -c "$cpus" "$prog" "$@"; }
# Milliseconds a command takes (its output thrown away).
duree_ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }

for r in $(seq "$runs"); do
  echo "== run $r: ardelune-studio --bench $(basename "$dng")"
  mode --bench "$dng" 2>&1
  echo "== run $r: dcraw_emu -w -4 (full size, ms): $(duree_ms taskset -c "$cpus" dcraw_emu -w -4 -Z - "$dng")"
  echo "== run $r: dcraw_emu -h -w -4 (half size, ms): $(duree_ms taskset -c "$cpus" dcraw_emu -h -w -4 -Z - "$dng")"
done
for r in $(seq "$runs"); do
  echo "== run $r: ardelune-studio --bench-catalog 100000"
  mode --bench-catalog 100000 2>&1
done
echo "== insertion road vs sqlite3 shell, A/B comparison"
taskset -c "$cpus" "${bench[@]}"
