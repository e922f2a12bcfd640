#!/usr/bin/env bash
# Files at once: a batch of eight four-minute files converted to MP3 with one
# and with two simultaneous conversions, in the same run, from FLAC and from
# WAV sources. On two cores the goal is at least 1.8 times faster. With one
# file at a time the decoding already runs beside the encoder on the second
# core, so the best two at once can do is 2 x lame / (lame + decoding): the
# WAV batch shows the encoders alone, the FLAC batch what FLAC decoding costs.
# Also checks that both runs wrote the same bytes.
# Usage: bench/parallel_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME" "$work/src"
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
for i in 1 2 3 4 5 6 7 8; do
  ffmpeg -v error -y -f lavfi \
    -i "aevalsrc=0.3*sin(2*PI*(200+$i*20+30*t)*t)|0.3*sin(2*PI*(330+$i*10)*t):s=44100:d=240" \
    -c:a flac -sample_fmt s16 "$work/src/f$i.flac"
  ffmpeg -v error -y -i "$work/src/f$i.flac" "$work/src/f$i.wav"
done
for type in flac wav; do
  mkdir -p "$work/one-$type" "$work/two-$type"
  one=$(best "$build/sondrel-cli" convert --to mp3 --jobs 1 --out "$work/one-$type" "$work"/src/*."$type")
  two=$(best "$build/sondrel-cli" convert --to mp3 --jobs 2 --out "$work/two-$type" "$work"/src/*."$type")
  for i in 1 2 3 4 5 6 7 8; do
    cmp -s "$work/one-$type/f$i.mp3" "$work/two-$type/f$i.mp3" || { echo "f$i.mp3 differs between the runs" >&2; exit 1; }
  done
  printf '8 x 4 min %s->MP3 (%s cores): 1 at a time %.2f s, 2 at once %.2f s, speed-up %.2f (goal >= 1.8)\n' \
    "${type^^}" "$(nproc)" "$one" "$two" "$(echo "$one / $two" | bc -l)"
done
