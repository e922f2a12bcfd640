#!/usr/bin/env bash
# A music library copied for a phone, against the bare tools, in one run:
#  1. 40 four-minute FLAC files in Artist/Album folders, each with a 600x600
#     JPEG cover inside, converted to MP3 by sondrel-cli with a naming pattern,
#     the cover art carried over and ReplayGain measured and written (track
#     and album), two files at once; against `flac -dc | lame` for each file
#     under `xargs -P2`, which does none of that. Both give lame the same
#     switches (a first run's `--preset standard -m f`) and the same audio
#     (the normalizer is off: ReplayGain is how this copy levels its files).
#     Goal: within 1.10 times the reference's wall time.
#  2. `--update` over the unchanged copy of a 1,000-file library (short files:
#     nothing is converted, every row is named and its output looked at),
#     against `sondrel-cli list` of the same library, which only adds the
#     rows. Goal: under 1 second.
# Each time is the best of three; the library copy and the bare tools take
# turns. TMPDIR=/dev/shm keeps the disk out of it.
# Usage: bench/library_bench.sh [BUILD_DIR]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents/qorv" "$work/lib" "$work/small"
printf '[dsp]\nnormalize=0\n' > "$HOME/Documents/qorv/qorv.ini"
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"

# Music-like audio: two moving tones over pink noise, so that lame has work.
ffmpeg -v error -y -f lavfi -i "testsrc2=size=600x600" -frames:v 1 "$work/cover.jpg"
n=0
for artist in Anna Bert Cleo Dino; do
  for album in One Two; do
    mkdir -p "$work/lib/$artist/$album"
    for track in 1 2 3 4 5; do
      n=$((n + 1))
      f="$work/lib/$artist/$album/$track.flac"
      ffmpeg -v error -y -f lavfi \
        -i "aevalsrc=0.2*sin(2*PI*(200+$n*7+30*t)*t)|0.2*sin(2*PI*(330+$n*5)*t):s=44100:d=240" \
        -f lavfi -i "anoisesrc=color=pink:amplitude=0.1:sample_rate=44100:duration=240" \
        -filter_complex "[1]aformat=channel_layouts=stereo[n];[0][n]amix=inputs=2:normalize=0" \
        -metadata "artist=$artist" -metadata "album=$album" -metadata "title=Song $track" -metadata "track=$track" \
        -sample_fmt s16 -c:a flac "$f"
      metaflac --import-picture-from="$work/cover.jpg" "$f"
    done
  done
done

reference() {
  rm -rf "$work/ref" && mkdir -p "$work/ref"
  find "$work/lib" -name '*.flac' -print0 |
    xargs -0 -P2 -I{} sh -c 'flac -dcs "$1" | lame --quiet --preset standard -m f - "$2/$(echo "$1" | md5sum | cut -c1-12).mp3"' \
      sh {} "$work/ref"
}
ours() {
  rm -rf "$work/out"
  "$build/sondrel-cli" convert --to mp3 --jobs 2 --out "$work/out" --pattern '<artist>/<album>/<track> - <title>' \
    --replaygain "$work/lib"
}
times=$(best_of_turns reference ours)
read -r ref_wall wall <<< "$times"
[ "$(find "$work/out" -name '*.mp3' | wc -l)" = 40 ] || { echo "not 40 outputs" >&2; exit 1; }
same_length "$work/out/Anna/One/01 - Song 1.mp3" "$work/lib/Anna/One/1.flac" 2400
ffprobe -v error -show_entries format_tags=REPLAYGAIN_ALBUM_GAIN -of csv=p=0 "$work/out/Dino/Two/05 - Song 5.mp3" | grep -q dB ||
  { echo "no album gain" >&2; exit 1; }
printf '40 x 4 min FLAC->MP3 library (pattern, covers, ReplayGain; %s cores): sondrel %.2f s, flac|lame x2 %.2f s, ratio %s (goal <= 1.10)\n' \
  "$(nproc)" "$wall" "$ref_wall" "$(ratio "$wall" "$ref_wall")"

# A thousand short files in 10 x 10 folders, converted once.
ffmpeg -v error -y -f lavfi -i "sine=frequency=440:duration=1" -ac 2 -ar 44100 -c:a flac "$work/one.flac"
for a in $(seq 10); do
  for b in $(seq 10); do
    mkdir -p "$work/small/A$a/B$b"
    for t in $(seq 10); do cp "$work/one.flac" "$work/small/A$a/B$b/$t.flac"; done
  done
done
update() {
  "$build/sondrel-cli" convert --to mp3 --jobs 2 --update --out "$work/copy" \
    --pattern '<folder>/<filename>' "$work/small"
}
update > /dev/null 2>&1
[ "$(find "$work/copy" -name '*.mp3' | wc -l)" = 1000 ] || { echo "not 1000 outputs" >&2; exit 1; }
[ "$(update 2>&1 >/dev/null)" = "0 converted, 1000 up to date" ] || { echo "the update converted something" >&2; exit 1; }
list=$(best "$build/sondrel-cli" list "$work/small")
again=$(best update)
printf -- '--update of an unchanged 1000-file copy: %.2f s (goal < 1 s); list of the library alone %.2f s, ratio %s\n' \
  "$again" "$list" "$(ratio "$again" "$list")"
