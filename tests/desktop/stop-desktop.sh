#!/usr/bin/env bash
# Stops what start-desktop.sh started for STATE_DIR, by process id, and removes its files.
# Usage: stop-desktop.sh STATE_DIR
set -uo pipefail
state=${1:?usage: stop-desktop.sh STATE_DIR}
pids="$state/desktop.pids"
[ -f "$pids" ] || exit 0
# Running, and not only a zombie waiting for whoever reaps the orphans.
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# The window manager (its latest start) first, then the bus, then the server.
wm=$(cat "$state/wm.pid" 2>/dev/null || true)
all=$( (echo "$wm"; tac "$pids") | tr '\n' ' ')
for pid in $all; do kill "$pid" 2>/dev/null; done
for pid in $all; do
  for _ in $(seq 1 100); do
    alive "$pid" || break
    sleep 0.02
  done
  kill -9 "$pid" 2>/dev/null
done
rm -f "$pids" "$state/wm.pid" "$state/desktop.env"
exit 0
