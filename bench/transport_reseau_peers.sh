#!/usr/bin/env bash
# The HTTP package transport beside curl on the same local server, pinned to
# two cores: a 1 GiB download (time and peak memory), a resume at 700 MB
# (bytes the server sent), and a 1 GiB package installed, against the
# transfer + two SHA-256 passes + unzip -p of the same archive.
# Usage: bench/transport_reseau_peers.sh [build dir]
set -euo pipefail
build=${1:-build}
b=("$build/bench/arl_bench_ai" transport_reseau)
w=$(mktemp -d)
trap 'kill $srv 2>/dev/null || true; rm -rf "$w"' EXIT
pin="taskset -c 0,1"
uptime
head -c $((1 << 30)) /dev/urandom > "$w/gros"
(cd "$w" && mkdir -p banc && mv gros banc/model.onnx && zip -q -0 banc.dtmodel banc/model.onnx && mv banc/model.onnx gros)
sha=$(sha256sum "$w/banc.dtmodel" | cut -d' ' -f1)

serve() {
  rm -f "$w/url"
  "${b[@]}" serveur "$1" > "$w/url" 2> "$w/serveur.err" &
  srv=$!
  while [ ! -s "$w/url" ]; do sleep 0.1; done
  url=$(cat "$w/url")
}
stop() { kill -TERM $srv; wait $srv || true; cat "$w/serveur.err"; }

serve "$w/gros"
echo "== 1 GiB download"
for i in 1 2 3; do
  /usr/bin/time -f "curl      %e s  %M kB peak" $pin curl -s -o "$w/c" "$url/f"
  /usr/bin/time -f "transport %e s  %M kB peak" $pin "${b[@]}" telecharger "$url/f" "$w/t" > /dev/null
done
cmp "$w/gros" "$w/t"
echo "-- cancelled 300 ms into a download (three times)"
for i in 1 2 3; do $pin "${b[@]}" annuler "$url/f" "$w/a"; done
# The same program's floor: Qt and its network stack loaded, no body.
/usr/bin/time -f "floor (a 404) %M kB peak" $pin "${b[@]}" telecharger "$url/absent" "$w/x" > /dev/null || true
stop
serve "$w/gros"
echo "== resume at 700 MB"
head -c 700000000 "$w/gros" > "$w/r"
$pin "${b[@]}" telecharger "$url/f" "$w/r" 700000000
cmp "$w/gros" "$w/r"
echo "expected $(( (1 << 30) - 700000000 ))"
stop
serve "$w/banc.dtmodel"
echo "== 1 GiB package installed"
rm -rf "$w/magasin"
$pin "${b[@]}" installer "$url/f" "$sha" "$w/magasin"
echo "-- cancelled 200 ms into the extraction of a reinstall"
$pin "${b[@]}" installer "$url/f" "$sha" "$w/magasin" annuler || true
ls -a "$w/magasin"
echo "-- peers: transfer, two SHA-256 passes, unzip -p"
/usr/bin/time -f "curl        %e s" $pin curl -s -o "$w/p" "$url/f"
/usr/bin/time -f "sha256sum   %e s" $pin sha256sum "$w/p" > /dev/null
/usr/bin/time -f "sha256sum   %e s" $pin sha256sum "$w/p" > /dev/null
/usr/bin/time -f "unzip -p    %e s" $pin unzip -p "$w/p" banc/model.onnx > "$w/u"
stop
