#!/usr/bin/env bash
# The printing benchmarks beside ImageMagick in one run, pinned to cores:
#   print sharpening of an A4 page at 300 dpi (one core)  vs  convert -unsharp 0x1+1.2+0 of the same page
#   print sharpening of an A3 page at 600 dpi (one core)  vs  convert -unsharp 0x2+1.2+0 of the same page
#   the contact sheet of 300 cached previews              vs  montage of the same previews, 5 x 6 a page
#     (into PNG pages: Debian's ImageMagick policy refuses to write PDF;
#     its resource limits also refuse the A3 page)
# plus the print render of a 24 MP DNG and 20 pre-rendered A4 pages.
# ImageMagick comes from Debian for timing only. Usage, from the top folder
# after a build:   bench/impression_peers.sh [cpus]   (default 0,1)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cpus=${1:-0,1}
premier=${cpus%%[,-]*}
bench="$top/build/bench/arl_bench_print"
pages=$(mktemp -d)
avant=$(ls -d /tmp/arl-bench-impression-* 2>/dev/null || true)
# The page images and this run's bench folders go at the end.
nettoyer() {
  rm -rf "$pages"
  for d in /tmp/arl-bench-impression-*; do
    [ -d "$d" ] && ! grep -qxF "$d" <<<"$avant" && rm -rf "$d"
  done
  return 0
}
trap nettoyer EXIT
# ImageMagick's own programs (not a wrapper of the same name earlier in PATH).
convert=$(command -v convert-im6.q16 || command -v convert)
montage=$(command -v montage-im6.q16 || command -v montage)
# Milliseconds a command takes; a failing command stops the script.
duree_ms() { local t0 t1; t0=$(date +%s%N); "$@" >/dev/null; t1=$(date +%s%N); echo $(( (t1 - t0) / 1000000 )); }

echo "== print sharpening, one core (the pages are saved for ImageMagick)"
ARL_BENCH_IMPRESSION_PNG="$pages" taskset -c "$premier" "$bench" impression --benchmark_filter=Accentuation
for p in a4:1 a3:2; do
  nom=${p%%:*}; rayon=${p##*:}
  export MAGICK_THREAD_LIMIT=1
  echo "convert -unsharp 0x${rayon}+1.2+0 $nom: $(duree_ms taskset -c "$premier" \
      "$convert" "$pages/$nom.png" -unsharp "0x${rayon}+1.2+0" "$pages/$nom-net.png" || echo refused) ms (read, sharpen, PNG write)"
  echo "convert read and PNG write alone $nom: $(duree_ms taskset -c "$premier" \
      "$convert" "$pages/$nom.png" "$pages/$nom-copie.png" || echo refused) ms"
  unset MAGICK_THREAD_LIMIT
done

echo "== render, pages and contact sheet, cores $cpus"
taskset -c "$cpus" "$bench" impression --benchmark_filter='Rendu|Pages|Planche'
apercus=$(ls -d /tmp/arl-bench-impression-*/apercus 2>/dev/null | tail -1)
if [ -n "$apercus" ]; then
  echo "montage of the 300 previews into PNG pages (5 x 6): $(duree_ms taskset -c "$cpus" "$montage" \
      "$apercus"/apercu-*.jpg -tile 5x6 -geometry 460x460+6+6 "$pages/montage-%02d.png") ms"
fi
