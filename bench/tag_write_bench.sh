#!/usr/bin/env bash
# What a tag write costs now that every write makes a complete, synced copy
# of the file and renames it into place: `sondrel-cli tag` on a large file,
# less `sondrel-cli info` on it (the same start-up and reading), against
# copying the file and syncing the copy, all in the same run. The ratio is
# the price of a write that is all or nothing, in synced copies of the file
# (1.6 when measured: our copy passes through the program, cp's may not).
# Usage: bench/tag_write_bench.sh [BUILD_DIR] [SECONDS_OF_AUDIO]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-300}
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME"

ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*(200+t)*t)|0.3*sin(2*PI*(500+t)*t):s=44100:d=$seconds" \
  -c:a flac "$work/song.flac"
n=0
tag() { n=$((n + 1)); "$build/sondrel-cli" tag "$work/song.flac" --title "Title $n"; }
info() { "$build/sondrel-cli" info "$work/song.flac"; }
copy() { cp "$work/song.flac" "$work/copy.flac" && sync "$work/copy.flac"; }

size=$(stat -c %s "$work/song.flac")
written=$(best tag)
read=$(best info)
copied=$(best copy)
printf 'file %.1f MB: tag %.3f s, info %.3f s, copy and sync %.3f s, (tag - info) / copy %.2f\n' \
  "$(echo "$size / 1000000" | bc -l)" "$written" "$read" "$copied" "$(echo "($written - $read) / $copied" | bc -l)"
