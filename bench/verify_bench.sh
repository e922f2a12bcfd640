#!/usr/bin/env bash
# Cost of "Verify lossless output": one long FLAC file converted to each
# lossless format with the box ticked and unticked, in the same run; the
# difference is the decode-back and the running digest.
# Usage: bench/verify_bench.sh [BUILD_DIR] [SECONDS] [FORMATS...]
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
seconds=${2:-300}
shift $(($# > 2 ? 2 : $#))
formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(wav flac ape wavpack)
# shellcheck source=bench/lib.sh
. "$(dirname "$0")/lib.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
mkdir -p "$HOME/Documents/qorv"

ffmpeg -v error -y -f lavfi \
  -i "aevalsrc=0.3*sin(2*PI*(220+30*t)*t)|0.3*sin(2*PI*(330+10*t)*t):s=44100:d=$seconds" -c:a flac "$work/long.flac"

convert() { # FORMAT VERIFY
  printf '[output]\nverify=%s\n' "$2" > "$HOME/Documents/qorv/qorv.ini"
  rm -rf "$work/out"
  "$build/sondrel-cli" convert --to "$1" --out "$work/out" "$work/long.flac"
}

printf '%-8s %10s %10s %8s\n' format "verify s" "plain s" ratio
for format in "${formats[@]}"; do
  with=$(best convert "$format" 1)
  without=$(best convert "$format" 0)
  printf '%-8s %10.2f %10.2f %8.2f\n' "$format" "$with" "$without" "$(echo "$with / $without" | bc -l)"
done
