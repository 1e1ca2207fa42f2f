#!/usr/bin/env bash
# Stops what start-gnome-shell.sh <state> started, and removes its state.
set -uo pipefail
state="$1"
for name in shell wireplumber pipewire session-bus system-bus; do
  file="$state/$name.pid"
  [ -f "$file" ] || continue
  pid="$(cat "$file")"
  if [ "$name" = shell ]; then
    # The Shell leads a session of its own (setsid): its helpers go with it.
    kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null
  else
    kill -TERM "$pid" 2>/dev/null
  fi
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -KILL "$pid" 2>/dev/null
  if [ "$name" = shell ]; then kill -KILL -- "-$pid" 2>/dev/null; fi
done
rm -rf "$state"
