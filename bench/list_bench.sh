#!/usr/bin/env bash
# Listing a library: `sondrel-cli list` of 20,000 small files (5,000 each of
# FLAC, MP3, OGG and WAV, 2.5 s long, in 50 folders) and of 100,000 (the same
# files five times over, as hard links, in 250 folders), against mutagen
# reading their lengths in one Python process (goal: at least 3 times
# faster), and on every core against pinned to one (goal: at least 1.6 times
# faster); then the desktop window adding the 100,000 (goals: every row shown
# in under 15 s, no stall of its event loop of 100 ms or more, peak memory
# under 400 MB), and the list commands on all those rows.
# Usage: bench/list_bench.sh [BUILD_DIR]   (needs about 3 GB in $TMPDIR)
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
ninja -C "$build" sondrel-cli bench_list_window >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
python=/usr/bin/python3  # the one with python3-mutagen

# Ten different sources of each kind, copied 500 times over.
src=$work/src
mkdir -p "$src"
for v in 0 1 2 3 4 5 6 7 8 9; do
  ffmpeg -v error -y -f lavfi -i "sine=frequency=$((220 + 37 * v)):sample_rate=44100:duration=2.5" -ac 2 \
    -c:a pcm_s16le -bitexact "$src/s$v.wav"
  flac --silent -f -o "$src/s$v.flac" "$src/s$v.wav"
  lame --quiet "$src/s$v.wav" "$src/s$v.mp3"
  oggenc --quiet -o "$src/s$v.ogg" "$src/s$v.wav"
done
"$python" - "$src" "$work/t20k" <<'EOF'
import os, shutil, sys
src, out = sys.argv[1], sys.argv[2]
for d in range(50):
    folder = os.path.join(out, "folder%02d" % d)
    os.makedirs(folder)
    for i in range(100):
        for ext in ("wav", "flac", "mp3", "ogg"):
            shutil.copyfile(os.path.join(src, "s%d.%s" % (i % 10, ext)), os.path.join(folder, "track%03d.%s" % (i, ext)))
EOF
for c in 0 1 2 3 4; do
  for d in "$work"/t20k/folder*; do
    mkdir -p "$work/t100k/copy$c-${d##*/}"
    ln "$d"/* "$work/t100k/copy$c-${d##*/}/"
  done
done

cat > "$work/lengths.py" <<'EOF'
import os, sys, mutagen
total = 0.0
for root, dirs, files in os.walk(sys.argv[1]):
    for name in files:
        total += mutagen.File(os.path.join(root, name)).info.length
print(total)
EOF

# Every file must be listed, or the speed means nothing.
for tree in t20k t100k; do
  want=$(find "$work/$tree" -type f | wc -l)
  got=$("$build/sondrel-cli" list "$work/$tree" | wc -l)
  [ "$got" = "$want" ] || { echo "sondrel-cli listed $got of $want files in $tree" >&2; exit 1; }
done

report() {
  local tree=$1 mutagen ours pinned
  mutagen=$(best "$python" "$work/lengths.py" "$work/$tree")
  ours=$(best "$build/sondrel-cli" list "$work/$tree")
  pinned=$(best taskset -c 0 "$build/sondrel-cli" list "$work/$tree")
  printf '%-6s mutagen %6.2f s, sondrel-cli list %6.2f s (%s x faster, goal >= 3), pinned to one core %6.2f s (%s x, goal >= 1.6)\n' \
    "$tree" "$mutagen" "$ours" "$(ratio "$mutagen" "$ours")" "$pinned" "$(ratio "$pinned" "$ours")"
}
report t20k
report t100k

# The window, offscreen, with a settings folder of its own.
mkdir -p "$work/home"
HOME=$work/home XDG_DOCUMENTS_DIR=$work/home/Documents "$build/bench_list_window" "$work/t100k" 2>/dev/null > "$work/window.txt"
value() { awk -v k="$1" '$1 == k { print $2 }' "$work/window.txt"; }
printf 'window, 100,000 files: all rows shown in %s s (goal < 15), longest stall %s ms (goal < 100), peak memory %s MB (goal < 400)\n' \
  "$(value shown_seconds)" "$(value longest_stall_ms)" "$(value peak_mb)"
printf 'window, 100,000 rows: select all %s ms, invert %s ms, checked count %s ms, delete 10,000 %s ms, sort %s ms, scroll a page %s ms\n' \
  "$(value select_all_ms)" "$(value invert_ms)" "$(value checked_count_ms)" "$(value delete_10000_ms)" \
  "$(value sort_by_length_ms)" "$(value scroll_page_ms)"
