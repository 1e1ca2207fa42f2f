#!/usr/bin/env bash
# Interrupts a demo the way Ctrl-C does (SIGINT to its process group) once it has printed
# a line containing PHASE, and again every 10 ms until it has ended, then checks that it
# left nothing behind: no process whose command line or environment names the demo's
# temporary folder, and no folder there.
# Usage: interrupt-demo.sh DEMO_SCRIPT BUILD_DIR PHASE
set -euo pipefail
demo=$1 build=$2 phase=$3
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-interrupt.XXXXXX")
chmod 755 "$scratch"  # the sway demo's compositor runs as "nobody" when we are root
mkdir -m 1777 "$scratch/tmp"
out=$scratch/out
finish() {
  rm -rf "$scratch"
}
trap finish EXIT

# Its own session and process group, like a demo run from a terminal.
TMPDIR=$scratch/tmp setsid bash "$demo" "$build" >"$out" 2>&1 </dev/null &
demo_pid=$!
for _ in $(seq 1 6000); do
  grep -qF -- "$phase" "$out" && break
  kill -0 "$demo_pid" 2>/dev/null || break
  sleep 0.01
done
if ! grep -qF -- "$phase" "$out"; then
  cat "$out"
  echo "interrupt-demo: the demo never printed \"$phase\"" >&2
  kill -KILL -- "-$demo_pid" 2>/dev/null || true
  exit 1
fi
# Ctrl-C, and more of it while the demo stops.
for _ in $(seq 1 3000); do
  kill -INT -- "-$demo_pid" 2>/dev/null || break
  sleep 0.01
done
wait "$demo_pid" 2>/dev/null || true
echo "interrupt-demo: interrupted after \"$phase\"; the demo printed:"
sed 's/^/  /' "$out"

# Anything that names the scratch folder is the demo's. Processes can take a moment to
# go after their parent has; a second is plenty.
leftovers() {
  local file pid
  for file in /proc/[0-9]*/cmdline /proc/[0-9]*/environ; do
    pid=${file#/proc/}
    pid=${pid%%/*}
    [ "$pid" = $$ ] && continue
    if { tr '\0' '\n' <"$file"; } 2>/dev/null | grep -qF -- "$scratch/tmp"; then
      echo "$pid"
    fi
  done | sort -u
}
left=""
for _ in $(seq 1 20); do
  left=$(leftovers)
  [ -z "$left" ] && break
  sleep 0.05
done
status=0
if [ -n "$left" ]; then
  echo "interrupt-demo: processes left behind:" >&2
  for pid in $left; do ps -o pid=,cmd= -p "$pid" >&2 || true; done
  # Ours to end, by the ids just found, so that the next run starts clean.
  for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
  status=1
fi
if [ -n "$(ls -A "$scratch/tmp")" ]; then
  echo "interrupt-demo: left in the temporary folder: $(ls -A "$scratch/tmp")" >&2
  status=1
fi
exit "$status"
