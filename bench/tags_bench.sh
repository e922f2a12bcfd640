#!/usr/bin/env bash
# Tag transfer cost: N tagged one-second FLAC files converted to each format
# with "Write tag Information" ticked and unticked, in the same run; the
# difference per file is what the transfer adds (goal: under 10 ms).
# Usage: bench/tags_bench.sh [BUILD_DIR] [FILES] [FORMATS...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
files=${2:-100}
shift $(($# > 2 ? 2 : $#))
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(mp3 wma ogg ape flac wavpack mpc aac)
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents/qorv" "$work/src"

ffmpeg -v error -y -f lavfi -i "aevalsrc=0.3*sin(2*PI*440*t)|0.3*sin(2*PI*660*t):s=44100:d=1" -c:a flac "$work/one.flac"
"$build/sondrel-cli" tag "$work/one.flac" --title "Заголовок" --artist "Artist" --album "Album" --year 2001 \
  --genre Rock --comment "Comment" --track 4
for i in $(seq 1 "$files"); do cp "$work/one.flac" "$work/src/$i.flac"; done

convert_all() { # FORMAT WRITETAG
  printf '[output]\nwritetag=%s\n' "$2" > "$HOME/Documents/qorv/qorv.ini"
  rm -rf "$work/out"
  "$build/sondrel-cli" convert --to "$1" --out "$work/out" "$work/src"
}

printf '%-8s %10s %10s %12s\n' format "tags s" "no tags s" "ms per file"
for format in "${formats[@]}"; do
  with=$(best convert_all "$format" 1)
  without=$(best convert_all "$format" 0)
  per=$(echo "1000 * ($with - $without) / $files" | bc -l)
  printf '%-8s %10.2f %10.2f %12.2f\n' "$format" "$with" "$without" "$per"
done
