#!/usr/bin/env bash
# The slideshow export beside ffmpeg in one run, pinned to cores:
#   our export of 330 frames at 1920 × 1080 from ready images   vs
#   ffmpeg -framerate 30 -i frame%03d.png -c:v libx264 -profile:v high -bf 0 -g 60
#     of the same 330 frames (written as PNG files by the bench, outside its timing)
# plus the 4K export, the cross-fade and the RGB-to-YUV conversion apart.
# Usage, from the top folder after a build:   bench/diaporama_peers.sh [cpus]   (default 0,1)
# (filtre=<regex> in the environment keeps only those of our benchmarks)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
bench="$top/build/bench/arl_bench_diaporama"
images=$(mktemp -d)
trap 'rm -rf "$images"' EXIT
duree_ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }

echo "== our export, cross-fade and conversion (the 1080p frames are saved for ffmpeg)"
ARL_BENCH_DIAPORAMA_PNG="$images" taskset -c "$cpus" "$bench" diaporama ${filtre:+--benchmark_filter="$filtre"}
echo "== ffmpeg, the same 330 frames from PNG files"
for essai in 1 2; do
  echo "ffmpeg libx264 high -bf 0 -g 60 (essai $essai): $(duree_ms taskset -c "$cpus" ffmpeg -y -v error -framerate 30 \
      -i "$images/frame%03d.png" -c:v libx264 -profile:v high -bf 0 -g 60 -pix_fmt yuv420p "$images/ffmpeg.mp4") ms"
done
echo "ffmpeg PNG decode alone: $(duree_ms taskset -c "$cpus" ffmpeg -y -v error -framerate 30 -i "$images/frame%03d.png" -f null -) ms"
