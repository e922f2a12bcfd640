#!/usr/bin/env bash
# Runs a program on a desktop of its own: a virtual X server with a window
# manager, so that window stacking, focus and signals are what a desktop gives.
# Usage: on_desktop.sh PROGRAM [ARGS...]
set -euo pipefail
if [ "${SONDREL_ON_DESKTOP:-}" != 1 ]; then
  export SONDREL_ON_DESKTOP=1
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null || true' EXIT
# The manager announces itself on the root window once it runs.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$@"
