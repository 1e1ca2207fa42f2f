#!/usr/bin/env bash
# Shows the helper at work on a private headless sway of its own: two outputs side by
# side with a bar on each, two demo windows of two Wayland test clients. Runs the
# helper against it, prints a short scripted conversation ("> " what the host sends,
# "< " what the helper answers, "# " what happens on the desktop), and stops
# everything it started on exit, however it exits. Sway refuses to run as root: as
# root it and its client run as "nobody".
# Usage: demo-sway.sh BUILD_DIR (a tree with TovrinHelper and tovrin_wayland_test_client).
set -euo pipefail
build=$(cd "${1:?usage: demo-sway.sh BUILD_DIR}" && pwd)
helper=$build/helper/TovrinHelper
client=$build/tests/sway/tovrin_wayland_test_client
for program in "$helper" "$client"; do
  [ -x "$program" ] || { echo "demo-sway: $program is not built" >&2; exit 1; }
done
command -v sway >/dev/null || { echo "demo-sway: sway is not installed" >&2; exit 1; }

state=$(mktemp -d "${TMPDIR:-/tmp}"/tovrin-demo-sway.XXXXXX)
chmod 755 "$state"
run=$state/run
mkdir -m 700 "$run"
sway_pid="" helper_pid="" editor_pid="" notes_pid=""
cleanup() {
  # Nothing cuts the stopping short: a Ctrl-C or TERM now waits for it to finish.
  trap '' INT TERM HUP
  trap - EXIT
  for pid in $helper_pid $editor_pid $notes_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $helper_pid $editor_pid $notes_pid; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$sway_pid" ]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
    kill -KILL -- "-$sway_pid" 2>/dev/null || true  # its bar and XWayland
  fi
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$run"
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi
cat >"$state/config" <<'CONFIG'
output HEADLESS-1 resolution 1280x720 position 0 0
output HEADLESS-2 resolution 1280x720 position 1280 0
xwayland disable
bar {
  position top
  status_command none
}
CONFIG
chmod 644 "$state/config"

echo "# starting a private headless sway (two outputs, a bar on each)"
environment=(env -i "XDG_RUNTIME_DIR=$run" WLR_BACKENDS=headless WLR_HEADLESS_OUTPUTS=2
  WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman "HOME=$state" PATH=/usr/bin:/bin)
setsid "${as_user[@]}" "${environment[@]}" sway -c "$state/config" </dev/null >"$state/sway.log" 2>&1 &
sway_pid=$!
socket=""
for _ in $(seq 1 200); do
  socket=$(ls "$run"/sway-ipc.*.sock 2>/dev/null | head -1 || true)
  [ -n "$socket" ] && swaymsg -s "$socket" -t get_version >/dev/null 2>&1 && break
  socket=""
  sleep 0.05
done
[ -n "$socket" ] || { echo "demo-sway: sway did not start" >&2; cat "$state/sway.log" >&2; exit 1; }
wayland=$(ls -d "$run"/wayland-[0-9] | head -1)
echo "# sway answers on $socket"
sway() { swaymsg -s "$socket" "$@" >/dev/null; }

# Starts a program with its standard input and output on two pipes; sets started_pid,
# to_fd (write there) and from_fd (read there).
start() {
  local name=$1
  shift
  mkfifo "$state/$name.in" "$state/$name.out"
  chmod 666 "$state/$name.in" "$state/$name.out"
  "$@" <"$state/$name.in" >"$state/$name.out" &
  started_pid=$!
  exec {to_fd}>"$state/$name.in" {from_fd}<"$state/$name.out"
}

source "$(dirname "$0")/demo-lines.sh"

# One client process per window, so each is an application of its own.
client() {
  local name=$1
  start "$name" "${as_user[@]}" env "XDG_RUNTIME_DIR=$run" "WAYLAND_DISPLAY=$wayland" "$client"
  eval "${name}_pid=$started_pid ${name}_in=$to_fd ${name}_out=$from_fd"
  read -r -t 10 _ <&"$from_fd" || true  # its "ready" line
}
# Sends a command to one client: desktop NAME COMMAND...
desktop() { client_command "$@"; }
client editor
client notes
sway focus output HEADLESS-1
desktop editor map editor 900 600 org.tovrin.DemoEditor
sway focus output HEADLESS-2
desktop notes map notes 700 500 org.tovrin.DemoNotes
echo "# two demo windows: \"editor\" on the left output, \"notes\" on the right"

start helper env -u DISPLAY "WAYLAND_DISPLAY=$wayland" "SWAYSOCK=$socket" "$helper"
helper_pid=$started_pid helper_in=$to_fd helper_out=$from_fd
converse_opening

echo "# the notes window goes fullscreen on the right output, then back"
desktop notes fullscreen notes on
expect '"frontmostFullscreen","value":true'
desktop notes fullscreen notes off
expect '"frontmostFullscreen","value":false'

echo "# the focus moves to the editor; then to an empty workspace and back"
sway '[app_id=org.tovrin.DemoEditor] focus'
expect '"appActivated"'
sway workspace 5
expect '"spaceChanged"'
sway workspace 1
expect '"spaceChanged"'

send '{"type":"inputAccess","id":4}'
expect '"inputAccess"'
send '{"type":"diag","id":5}'
expect '"diag"'
send '{"type":"quit"}'
drain 2
wait "$helper_pid" 2>/dev/null || true
helper_pid=""
echo "# the helper has quit; stopping sway"
