#!/usr/bin/env bash
# Peak scan benchmark: the scan of "Cut Audio" over a 10-minute FLAC against
# the time FFmpeg needs to decode the same file (goal: within 1.2 times), and
# the longest redraw of the waveform while the scan runs (goal < 20 ms).
# Usage: bench/scan_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
ninja -C "$build" bench_scan >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*(220+3*t)*t)|0.3*sin(2*PI*(330+2*t)*t):s=44100:d=600" \
  -c:a flac "$work/song.flac"

decode=$(best ffmpeg -v error -nostdin -threads 1 -i "$work/song.flac" -f null -)
scan=999999
redraw=0
for _ in 1 2 3; do
  read -r s r _ < <("$build/bench_scan" "$work/song.flac" 800)
  if [ "$(echo "$s < $scan" | bc -l)" = 1 ]; then scan=$s; fi
  if [ "$(echo "$r > $redraw" | bc -l)" = 1 ]; then redraw=$r; fi
done
printf 'FFmpeg decode of 10 min FLAC: %6.3f s\n' "$decode"
printf 'Peak scan into 800 columns:   %6.3f s (%.2f x FFmpeg, goal <= 1.2)\n' "$scan" "$(echo "$scan / $decode" | bc -l)"
printf 'Longest waveform redraw:      %6.2f ms (goal < 20)\n' "$redraw"
