#!/usr/bin/env bash
# Playback benchmark: from Play to the first block handed to the device for
# FLAC, MP3 and a cue track in the middle of a 60-minute image (goal < 50 ms),
# a seek to the next block (goal < 30 ms), and the CPU share of one core while
# playing with the spectrum and every effect on, heard through SDL's disk
# driver (goal < 3 %).
# Usage: bench/playback_bench.sh [BUILD_DIR] [SECONDS]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
ninja -C "$build" bench_playback >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*(220+3*t)*t)|0.3*sin(2*PI*(330+2*t)*t):s=44100:d=300" \
  -c:a flac "$work/song.flac"
ffmpeg -v error -y -i "$work/song.flac" -c:a libmp3lame -b:a 192k "$work/song.mp3"
ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=3600" \
  -c:a flac "$work/image.flac"
same_length "$work/song.mp3" "$work/song.flac" 2304

for f in song.flac song.mp3; do
  printf '%-28s' "Play $f:"
  "$build/bench_playback" start "$work/$f"
done
printf '%-28s' "Play track at 30:00 of 60:"
"$build/bench_playback" start "$work/image.flac" 1800 240
for f in song.flac song.mp3 image.flac; do
  printf '%-28s' "Seek in $f:"
  "$build/bench_playback" seek "$work/$f"
done
printf '%-28s' "Playing, everything on:"
SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$work/heard.raw" "$build/bench_playback" cpu "$work/song.flac" "$seconds" \
  2> >(grep -v -e 'SDL disk i/o audio driver' -e 'Writing to file' >&2)
# What was timed must have been heard: the driver wrote (nearly) every second.
heard=$(stat -c %s "$work/heard.raw")
if [ "$heard" -lt $((seconds * 44100 * 4 * 9 / 10)) ]; then
  echo "only $heard bytes reached the device in $seconds s" >&2
  exit 1
fi
