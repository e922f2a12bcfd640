#!/usr/bin/env bash
# Conversion benchmarks, each against a reference pipeline in the same run, on
# a 10-minute 16-bit 44.1 kHz stereo FLAC:
#  1. FLAC to WAV through sondrel-cli against `ffmpeg -i x.flac x.wav`, with no
#     effect on (the 16-bit integers go straight through) and with a first
#     run's settings (normalizing on);
#  2. FLAC to MP3 through sondrel-cli against `flac -dc x.flac | lame ...` with
#     the switches a first run's settings give (`--preset standard -m f`),
#     with no effect on (the same audio reaches both encoders) and with a
#     first run's settings (lame then encodes the louder, normalized audio,
#     which costs it more: that share is printed too);
#  3. peak memory converting a 60-minute file (and a 15-minute one, to show it
#     does not grow with the length).
# Each time is the best of three, as wall time and as processor time (user +
# system, encoder processes included); on a shared machine the wall time also
# holds the waits for a free core. TMPDIR=/dev/shm keeps the disk out of it.
# Usage: bench/convert_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/first-run" "$work/plain/Documents/qorv" "$work/out"
printf '[dsp]\nnormalize=0\n' > "$work/plain/Documents/qorv/qorv.ini"
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
# FFmpeg's FLAC encoder keeps 24 bits of its float input unless told 16.
gen() {
  ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*(220+30*t)*t)|0.3*sin(2*PI*(330+10*t)*t):s=44100:d=$1" \
    -sample_fmt s16 -c:a flac "$2"
}
cli() { HOME="$work/$1" "$build/sondrel-cli" convert --to "$2" --out "$work/out" "$work/ten.flac"; }
# report NAME GOAL OURS_WALL REF_WALL OURS_CPU REF_CPU
report() {
  printf '%-28s wall: sondrel %.2f s, reference %.2f s, ratio %s; cpu: %.2f s / %.2f s, ratio %s (goal <= %s)\n' \
    "$1" "$3" "$4" "$(ratio "$3" "$4")" "$5" "$6" "$(ratio "$5" "$6")" "$2"
}
lame_switches="--preset standard -m f"

gen 600 "$work/ten.flac"
ref_wall=$(best ffmpeg -v error -y -i "$work/ten.flac" "$work/ref.wav")
ref_cpu=$(best_cpu ffmpeg -v error -y -i "$work/ten.flac" "$work/ref.wav")
for settings in plain first-run; do
  wall=$(best cli "$settings" wav)
  cpu=$(best_cpu cli "$settings" wav)
  same_length "$work/out/ten.wav" "$work/ref.wav"
  goal=1.0
  [ "$settings" = first-run ] && goal=1.1
  report "FLAC->WAV 10 min, $settings" "$goal" "$wall" "$ref_wall" "$cpu" "$ref_cpu"
done

ref_mp3="flac -dcs '$work/ten.flac' | lame --quiet $lame_switches - '$work/ref.mp3'"
ref_wall=$(best sh -c "$ref_mp3")
ref_cpu=$(best_cpu sh -c "$ref_mp3")
for settings in plain first-run; do
  wall=$(best cli "$settings" mp3)
  cpu=$(best_cpu cli "$settings" mp3)
  same_length "$work/out/ten.mp3" "$work/ref.mp3" 1152
  report "FLAC->MP3 10 min, $settings" 1.0 "$wall" "$ref_wall" "$cpu" "$ref_cpu"
done
# What lame alone spends on the normalized audio against the plain audio.
cli first-run wav > /dev/null 2>&1
flac -dcs "$work/ten.flac" > "$work/plain.wav"
# shellcheck disable=SC2086
loud=$(best_cpu lame --quiet $lame_switches "$work/out/ten.wav" "$work/loud.mp3")
# shellcheck disable=SC2086
quiet=$(best_cpu lame --quiet $lame_switches "$work/plain.wav" "$work/quiet.mp3")
printf 'lame alone, cpu: normalized audio %.2f s, plain audio %.2f s, ratio %s\n' "$loud" "$quiet" "$(ratio "$loud" "$quiet")"

gen 900 "$work/fifteen.flac"
gen 3600 "$work/sixty.flac"
m15=$(/usr/bin/time -f %M "$build/sondrel-cli" convert --to wav --out "$work/out" "$work/fifteen.flac" 2>&1 >/dev/null | tail -1)
m60=$(/usr/bin/time -f %M "$build/sondrel-cli" convert --to wav --out "$work/out" "$work/sixty.flac" 2>&1 >/dev/null | tail -1)
same_length "$work/out/sixty.wav" "$work/sixty.flac"
printf 'peak memory FLAC->WAV: 15 min %s KiB, 60 min %s KiB (goal < 100 MB, flat)\n' "$m15" "$m60"
