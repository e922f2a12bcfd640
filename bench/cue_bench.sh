#!/usr/bin/env bash
# Disc image benchmark: N files of a minute joined into one FLAC image with
# its sheet, against converting the same files to FLAC one by one (goal: ratio
# at most 1.02), and beside it `shntool join` followed by flac.
# Usage: bench/cue_bench.sh [BUILD_DIR] [FILES]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${2:-8}
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents/qorv" "$work/src"
# FLAC images without a gap, first-run effects off, so both runs do the same work.
printf '[dsp]\nnormalize=0\n[cue]\nformat=5\ngrap=0\ncuename=Disc.flac\n[output]\noverwrite=1\n' \
  > "$HOME/Documents/qorv/qorv.ini"
for i in $(seq 1 "$files"); do
  ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*$((200 + 20 * i))*t):s=44100:d=60" -ac 2 -sample_fmt s16 \
    -c:a flac "$work/src/$(printf %02d "$i").flac"
done
image=$(best "$build/sondrel-cli" convert --to cue --out "$work/image" "$work/src")
single=$(best "$build/sondrel-cli" convert --to flac --out "$work/single" "$work/src")
same_length "$work/image/Disc.flac" "$work/src/01.flac" $((44100 * 60 * (files - 1)))
printf 'image of %d files: %.2f s, one by one: %.2f s, ratio %.3f (goal <= 1.02)\n' \
  "$files" "$image" "$single" "$(echo "$image / $single" | bc -l)"
if command -v shntool > /dev/null; then
  join() {
    for f in "$work"/src/*.flac; do flac -s -d -f -o "${f%.flac}.wav" "$f"; done
    shntool join -q -O always -d "$work/shn" "$work"/src/*.wav
    flac -s -f -o "$work/shn/joined.flac" "$work/shn/joined.wav"
  }
  mkdir -p "$work/shn"
  shn=$(best join)
  printf 'shntool join + flac: %.2f s, sondrel/shntool %.3f\n' "$shn" "$(echo "$image / $shn" | bc -l)"
else
  echo "shntool not installed (apt-get install shntool) for the side-by-side figure"
fi
