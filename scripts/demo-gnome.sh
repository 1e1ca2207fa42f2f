#!/usr/bin/env bash
# Shows the helper at work on a private headless GNOME Shell (Wayland, two virtual
# monitors, the Tovrin extension installed for this helper): a short scripted
# conversation ("> " what the host sends, "< " what the helper answers, "# " what
# happens on the desktop), then stops everything it started, however it exits.
# Usage: demo-gnome.sh BUILD_DIR (a tree with TovrinHelper built).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/.." && pwd)
build=$(cd "${1:?usage: demo-gnome.sh BUILD_DIR}" && pwd)
helper=$build/helper/TovrinHelper
[ -x "$helper" ] || { echo "demo-gnome: $helper is not built" >&2; exit 1; }

state=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-gnome-demo.XXXXXX")
pids=()
cleanup() {
  # Nothing cuts the stopping short: a Ctrl-C or TERM now waits for it to finish.
  trap '' INT TERM HUP
  trap - EXIT
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  bash "$repo/tests/gnome/stop-gnome-shell.sh" "$state/shell" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

start() {
  local name=$1
  shift
  mkfifo "$state/$name.in" "$state/$name.out"
  "$@" <"$state/$name.in" >"$state/$name.out" 2>/dev/null &
  started_pid=$!
  pids+=("$started_pid")
  exec {to_fd}>"$state/$name.in" {from_fd}<"$state/$name.out"
}

# Runs a command to its end, but a Ctrl-C ends the demo at once: gjs takes SIGINT as
# its own, so the command runs in the background (killed by cleanup) and is waited for.
run() {
  "$@" &
  pids+=("$!")
  wait "$!"
}

echo "# starting a private headless GNOME Shell (Wayland, two monitors, the Tovrin extension)"
bash "$repo/tests/gnome/start-gnome-shell.sh" "$state/shell" "$helper" "$repo" >/dev/null
set -a
# shellcheck disable=SC1091
. "$state/shell/shell.env"
set +a
export GDK_BACKEND=wayland NO_AT_BRIDGE=1
unset DISPLAY

start window gjs "$repo/tests/gnome/test-window.js" "editor"
window_in=$to_fd window_out=$from_fd
read -r -t 20 _ <&"$window_out" || true  # "ready"
window() {
  local answer=""
  echo "$1" >&"$window_in"
  while read -r -t 10 answer <&"$window_out"; do [ "$answer" = ok ] && return 0; done
  echo "# (the window did not take \"$1\")"
}
echo "# a GTK window \"editor\" on the primary monitor"

start helper "$helper"
helper_in=$to_fd helper_out=$from_fd
expect_seconds=8  # a Shell under load answers slowly
source "$(dirname "$0")/demo-lines.sh"
converse_opening
send '{"type":"frontmost","id":4}'
expect '"frontmost"'

echo "# the editor goes fullscreen, then back"
window fullscreen
expect '"frontmostFullscreen","value":true'
window unfullscreen
expect '"frontmostFullscreen","value":false'

echo "# Super+Page Down and Super+Page Up: to the next workspace and back"
run gjs "$repo/tests/gnome/remote-input.js" super:109
expect '"spaceChanged"'
run gjs "$repo/tests/gnome/remote-input.js" super:104
expect '"spaceChanged"'

send '{"type":"setInputCounting","on":true}'
send '{"type":"ping","id":5}'
expect '"pong"'
echo "# typing 5 keys, 2 left clicks, 1 right click and 3 scroll steps (RemoteDesktop)"
# One session per key: the Shell tells presses that go straight to a window by the
# window's user time, in milliseconds, so presses typed back to back could count once.
for _ in 1 2 3 4 5; do run gjs "$repo/tests/gnome/remote-input.js" keys:1; done
run gjs "$repo/tests/gnome/remote-input.js" click:left:2 click:right:1 scroll:3
drain 1
send '{"type":"setInputCounting","on":false}'

send '{"type":"inputAccess","id":6}'
expect '"inputAccess"'
send '{"type":"diag","id":7}'
expect '"diag"'
send '{"type":"quit"}'
drain 2
echo "# the helper has quit; stopping the Shell"
