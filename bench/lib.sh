# Shared by the benchmark scripts: timing that stops at the first failure, and
# a check that what was timed made as much audio as the reference did.

now() { date +%s.%N; }

# run_timed CMD...: runs CMD once and sets `elapsed` to its wall time in
# seconds. A run that exits non-zero ends the benchmark: a failure must never
# pass for speed. (Called as it is, not in $(...), so that the exit ends the
# script or the command substitution it runs in.)
run_timed() {
  local s e log
  log=$(mktemp)
  s=$(now)
  if ! "$@" > /dev/null 2> "$log"; then
    echo "benchmark command failed: $*" >&2
    cat "$log" >&2
    rm -f "$log"
    exit 1
  fi
  e=$(now)
  rm -f "$log"
  elapsed=$(echo "$e - $s" | bc -l)
}

# smaller A B: the smaller of two numbers.
smaller() { echo "if ($1 < $2) $1 else $2" | bc -l; }

# best CMD...: the shortest wall time of three runs, in seconds.
best() {
  local b=999999 elapsed
  for _ in 1 2 3; do
    run_timed "$@"
    b=$(smaller "$elapsed" "$b")
  done
  echo "$b"
}

# best_of_turns A B: the shortest wall times of commands A and B (each one
# word: a program or a function), run in turns A B A B A B, as "A B". The
# speed of a shared machine drifts over minutes; taking turns gives both the
# same drift, where three runs of A and then three of B would not.
best_of_turns() {
  local ba=999999 bb=999999 elapsed
  for _ in 1 2 3; do
    run_timed "$1"
    ba=$(smaller "$elapsed" "$ba")
    run_timed "$2"
    bb=$(smaller "$elapsed" "$bb")
  done
  echo "$ba $bb"
}

# best_cpu CMD...: the smallest processor time (user + system, the command's
# children included) of three runs, in seconds. On a machine shared with
# others the wall time also counts the waits for a free core; this does not.
best_cpu() {
  local b=999999 t log TIMEFORMAT='%U %S'
  log=$(mktemp)
  for _ in 1 2 3; do
    if ! { time "$@" > /dev/null 2> "$log"; } 2> "$log.time"; then
      echo "benchmark command failed: $*" >&2
      cat "$log" >&2
      rm -f "$log" "$log.time"
      exit 1
    fi
    t=$(awk 'END { print $1 + $2 }' "$log.time")
    b=$(smaller "$t" "$b")
  done
  rm -f "$log" "$log.time"
  echo "$b"
}

# ratio A B: A / B to two places.
ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

# samples FILE: how many sample frames FFmpeg decodes from the file.
samples() {
  local bytes
  bytes=$(ffmpeg -v error -i "$1" -map 0:a:0 -ac 1 -f s16le - | wc -c)
  echo $((bytes / 2))
}

# same_length OURS REFERENCE [SLACK]: ends the benchmark unless both files
# decode to the same number of frames, give or take SLACK (an encoder's
# padding).
same_length() {
  local a b slack=${3:-0}
  a=$(samples "$1")
  b=$(samples "$2")
  local diff=$((a > b ? a - b : b - a))
  if [ "$diff" -gt "$slack" ]; then
    echo "length mismatch: $1 has $a frames, $2 has $b (slack $slack)" >&2
    exit 1
  fi
}
