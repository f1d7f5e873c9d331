#!/usr/bin/env bash
# The dynamic-preview job beside its decode floor, in the same run on two
# cores: arl_bench_ui_develop pages_outils builds the proxies of colorchart.dng and of a
# 24 MP DNG made with make-dng (proxies per second, what the job adds to each
# build), then dcraw_emu -h (LibRaw's half-size decode, from Debian's
# libraw-bin, output thrown away) decodes the same files.
# Usage, from the top folder after a build: bench/pages_outils_peers.sh [cpus] [runs]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
runs=${2:-3}
dir=${ARL_BENCH_PAGES:-/tmp/arl-bench-pages}
bench=("$top/build/bench/arl_bench_ui_develop" pages_outils)
chart=$top/../shared/testdata/raw/colorchart.dng
[ -f "$chart" ] || chart=/work/shared/testdata/raw/colorchart.dng
mkdir -p "$dir" "$top/build/tools"
make -s -C /work/shared/tools/make-dng O="$top/build/tools" >/dev/null
dng=$dir/synth24.dng
[ -f "$dng" ] || "$top/build/tools/make-dng" /work/shared/testdata/jpeg/Nikon_D3100_DSC_0007.JPG "$dng" >/dev/null
duree_ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }
uptime
for f in "$chart" "$dng"; do
  echo "== $(basename "$f")"
  ARL_BENCH_RAWS=$f QT_QPA_PLATFORM=offscreen taskset -c "$cpus" "${bench[@]}" --benchmark_filter=BM_ApercusDynamiques
  for r in $(seq "$runs"); do
    echo "   dcraw_emu -h run $r (ms): $(duree_ms taskset -c "$cpus" dcraw_emu -h -Z - "$f")"
  done
done
QT_QPA_PLATFORM=offscreen taskset -c "$cpus" "${bench[@]}" --benchmark_filter='BM_ConstructionPage|BM_PasTransformation|BM_SondageApercus'
