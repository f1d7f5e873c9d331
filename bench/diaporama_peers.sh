#!/usr/bin/env bash
# The slideshow export beside x264 alone, in one run, pinned to the same cores:
#   our export of 330 frames at 1920 × 1080 (and 3840 × 2160) from ready images   vs
#   ffmpeg -f rawvideo (the same 330 frames as YUV 4:2:0, converted outside the
#   timing) -c:v libx264 with the export's settings: profile High, no B-frames,
#   -g 60, the average bit rate, preset veryfast, rc-lookahead 10 and the
#   export's thread count (1.5 × the cores, at most 4);
# the 4K peer reads the 1080p frames upscaled by another ffmpeg on other cores.
# Usage, from the top folder after a build:
#   bench/diaporama_peers.sh [cpus] [cpus for the 4K upscaling]   (default 0,1 and 2,3)
# (filtre=<regex> in the environment keeps only those of our benchmarks)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
autres=${2:-2,3}
bench="$top/build/bench/arl_bench_diaporama"
images=$(mktemp -d)
trap 'rm -rf "$images"' EXIT
coeurs=$(taskset -c "$cpus" nproc)
fils=$(( coeurs + coeurs / 2 )); (( fils > 4 )) && fils=4
x264=(-c:v libx264 -profile:v high -bf 0 -g 60 -preset veryfast -rc-lookahead 10 -threads "$fils"
      -colorspace bt709 -color_primaries bt709 -color_trc bt709)
mesure() {  # label, command...: wall time, frames/s of 330, peak resident memory
  local label=$1 t0 t1; shift
  t0=$(date +%s%N); /usr/bin/time -f %M -o "$images/pointe" "$@" >/dev/null 2>&1; t1=$(date +%s%N)
  echo "$label: $(( (t1 - t0) / 1000000 )) ms, $(( 330000000000 / (t1 - t0) )) images/s," \
       "pointe $(( $(cat "$images/pointe") / 1024 )) Mo (charge $(cut -d' ' -f1 /proc/loadavg))"
}

echo "== ours (the 1080p frames are saved for ffmpeg)"
ARL_BENCH_DIAPORAMA_PNG="$images" taskset -c "$cpus" "$bench" diaporama ${filtre:+--benchmark_filter="$filtre"}
ffmpeg -v error -framerate 30 -i "$images/frame%03d.png" -vf scale=out_color_matrix=bt709 -pix_fmt yuv420p \
  -f rawvideo "$images/f1080.yuv"
rm -f "$images"/frame*.png
echo "== x264 alone through ffmpeg, the same frames (cores $cpus, $fils threads)"
for essai in 1 2; do
  mesure "1080p (essai $essai)" taskset -c "$cpus" ffmpeg -y -v error -f rawvideo -pix_fmt yuv420p -s 1920x1080 \
    -r 30 -i "$images/f1080.yuv" "${x264[@]}" -b:v 7464960 "$images/x264.mp4"
done
mesure "2160p" bash -c "taskset -c $autres ffmpeg -v error -f rawvideo -pix_fmt yuv420p -s 1920x1080 -r 30 \
  -i '$images/f1080.yuv' -vf scale=3840:2160 -f rawvideo - | taskset -c $cpus ffmpeg -y -v error -f rawvideo \
  -pix_fmt yuv420p -s 3840x2160 -r 30 -i - ${x264[*]} -b:v 29859840 '$images/x264_4k.mp4'"
