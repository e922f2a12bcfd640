# Shared by the benchmark scripts: timing that stops at the first failure, and
# a check that what was timed made as much audio as the reference did.

now() { date +%s.%N; }

# best CMD...: the shortest wall time of three runs, in seconds. A run that
# exits non-zero ends the benchmark: a failure must never pass for speed.
best() {
  local b=999999 s e log
  log=$(mktemp)
  for _ in 1 2 3; do
    s=$(now)
    if ! "$@" > /dev/null 2> "$log"; then
      echo "benchmark command failed: $*" >&2
      cat "$log" >&2
      rm -f "$log"
      exit 1
    fi
    e=$(now)
    b=$(echo "if ($e - $s < $b) $e - $s else $b" | bc -l)
  done
  rm -f "$log"
  echo "$b"
}

# best_of_turns A B: the shortest wall times of commands A and B (each one
# word: a program or a function), run in turns A B A B A B, as "A B". The
# speed of a shared machine drifts over minutes; taking turns gives both the
# same drift, where three runs of A and then three of B would not.
best_of_turns() {
  local ba=999999 bb=999999 s e log which
  log=$(mktemp)
  for _ in 1 2 3; do
    for which in a b; do
      local cmd=$1
      [ "$which" = b ] && cmd=$2
      s=$(now)
      if ! "$cmd" > /dev/null 2> "$log"; then
        echo "benchmark command failed: $cmd" >&2
        cat "$log" >&2
        rm -f "$log"
        exit 1
      fi
      e=$(now)
      if [ "$which" = a ]; then ba=$(echo "if ($e - $s < $ba) $e - $s else $ba" | bc -l)
      else bb=$(echo "if ($e - $s < $bb) $e - $s else $bb" | bc -l); fi
    done
  done
  rm -f "$log"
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
    b=$(echo "if ($t < $b) $t else $b" | bc -l)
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
