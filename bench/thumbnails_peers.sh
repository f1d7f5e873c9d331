#!/usr/bin/env bash
# The thumbnail roads on 24 MP files made from real photos, side by side with
# their peers in one run, pinned to two cores:
#   cold 360-px JPEG thumbnail      vs  vipsthumbnail -s 360 over the same files, one process
#   cold RAW thumbnail              vs  dcraw_emu -h on the same files
#   1,000 preloads of 24 MP JPEGs   vs  vipsthumbnail -s 360 as 2 parallel processes
# plus the loader's own figures (memory and header hits, budget, preloader,
# fast previews, teardown). Peers come from Debian for timing only
# (libvips-tools, libraw-bin). Usage, from the top folder after a build:
#   bench/thumbnails_peers.sh [cpus]      (default cpus: 0,1)
# ARL_SHARED names the shared tools and test material (default: ../shared
# beside the top folder).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
dir=${ARL_BENCH_VIGNETTES:-/tmp/arl-bench-vignettes}
export ARL_BENCH_VIGNETTES=$dir
bench=("$top/build/bench/arl_bench_ui_library" thumbnails)
shared=${ARL_SHARED:-$top/../shared}
mkdir -p "$dir" "$top/build/tools"

# Four 24 MP DNGs and their sRGB JPEGs from the camera photos of the test material.
make -s -C "$shared/tools/make-dng" O="$top/build/tools" >/dev/null
i=0
for photo in Nikon_D3100_DSC_0007 Canon_EOS_RP__MG_0633 Nikon_D90_DSC_0010 Pentax_xist_DL_IMGP6675; do
  [ -f "$dir/src$i.dng" ] || "$top/build/tools/make-dng" --jpeg-out "$dir/src$i.jpg" \
      "$shared/testdata/jpeg/$photo.JPG" "$dir/src$i.dng" >/dev/null
  i=$((i + 1))
done
jpegs=("$dir"/src?.jpg)
dngs=("$dir"/src?.dng)
sortie=$(mktemp -d)
trap 'rm -rf "$sortie"' EXIT
# Microseconds a command takes.
duree_us() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000 )); }
ms() { awk -v us="$1" -v n="$2" 'BEGIN { printf "%.1f\n", us / 1000 / n }'; }

# 1,000 photos: hard links to the JPEGs, each its own file name.
mkdir -p "$dir/liens"
for k in $(seq 0 999); do
  n=$(printf '%04d' "$k")
  [ -f "$dir/liens/p$n.jpg" ] || ln "${jpegs[$((k % ${#jpegs[@]}))]}" "$dir/liens/p$n.jpg"
done
liens=("$dir"/liens/p*.jpg)

echo "== vipsthumbnail -s 360, one process, 100 files (ms per file)"
for r in 1 2 3; do
  ms "$(duree_us taskset -c "$cpus" vipsthumbnail -s 360 -o "$sortie/%s.jpg" "${liens[@]:0:100}")" 100
done
echo "== dcraw_emu -h (ms per file)"
for f in "${dngs[@]}"; do
  ms "$(duree_us taskset -c "$cpus" dcraw_emu -h -Z - "$f")" 1
done
echo "== 1,000 JPEGs, vipsthumbnail -s 360 as 2 parallel processes (ms per photo)"
moitie=$(( ${#liens[@]} / 2 ))
deux() {
  taskset -c "$cpus" vipsthumbnail -s 360 -o "$sortie/%s.jpg" "${liens[@]:0:$moitie}" &
  taskset -c "$cpus" vipsthumbnail -s 360 -o "$sortie/%s.jpg" "${liens[@]:$moitie}" &
  wait
}
ms "$(duree_us deux)" "${#liens[@]}"

echo "== Ardelune"
taskset -c "$cpus" "${bench[@]}" --benchmark_counters_tabular=true
