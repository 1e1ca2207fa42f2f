#!/usr/bin/env bash
# Shows the helper at work on a private headless KWin of its own (KDE Plasma's
# compositor): two virtual outputs side by side, two virtual desktops, two demo windows
# of two Wayland test clients, on a session bus of its own. Runs the helper against
# it, prints a short scripted conversation ("> " what the host sends, "< " what the
# helper answers, "# " what happens on the desktop), and stops everything it started
# on exit, however it exits. The installed kwin_wayland carries a file capability that
# containers may refuse to execute, so a copy without it runs (under its own name,
# which KWin's platform plugin insists on).
# Usage: demo-kde.sh BUILD_DIR (a tree with TovrinHelper and tovrin_wayland_test_client).
set -euo pipefail
build=$(cd "${1:?usage: demo-kde.sh BUILD_DIR}" && pwd)
helper=$build/helper/TovrinHelper
client=$build/tests/sway/tovrin_wayland_test_client
for program in "$helper" "$client"; do
  [ -x "$program" ] || { echo "demo-kde: $program is not built" >&2; exit 1; }
done
[ -x /usr/bin/kwin_wayland ] || { echo "demo-kde: kwin_wayland is not installed" >&2; exit 1; }

state=$(mktemp -d "${TMPDIR:-/tmp}"/tovrin-demo-kde.XXXXXX)
run=$state/run
mkdir -m 700 "$run" "$state/bin"
mkdir -p "$state/home/.config"
printf '[Desktops]\nNumber=2\nRows=1\n' >"$state/home/.config/kwinrc"
cp /usr/bin/kwin_wayland "$state/bin/kwin_wayland"
bus_pid="" kwin_pid="" helper_pid="" editor_pid="" notes_pid=""
cleanup() {
  # Nothing cuts the stopping short: a Ctrl-C or TERM now waits for it to finish.
  trap '' INT TERM HUP
  trap - EXIT
  for pid in $helper_pid $editor_pid $notes_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $helper_pid $editor_pid $notes_pid; do wait "$pid" 2>/dev/null || true; done
  for pid in $kwin_pid $bus_pid; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    kill -KILL -- "-$pid" 2>/dev/null || true
  done
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

echo "# starting a private session bus and a headless KWin (two outputs, two desktops)"
mkfifo "$state/bus.address"
setsid dbus-daemon --session --nofork --nopidfile --print-address=1 >"$state/bus.address" \
  2>"$state/bus.log" &
bus_pid=$!
read -r address <"$state/bus.address"
export DBUS_SESSION_BUS_ADDRESS=$address
socket=tovrin-demo-$$
setsid env -i "DBUS_SESSION_BUS_ADDRESS=$address" "XDG_RUNTIME_DIR=$run" "HOME=$state/home" \
  "XDG_CONFIG_HOME=$state/home/.config" QT_QPA_PLATFORM=offscreen PATH=/usr/bin:/bin \
  "$state/bin/kwin_wayland" --virtual --socket "$socket" --width 1280 --height 720 \
  --output-count 2 </dev/null >"$state/kwin.log" 2>&1 &
kwin_pid=$!
up=""
for _ in $(seq 1 300); do
  if [ -S "$run/$socket" ] && busctl --user status org.kde.KWin >/dev/null 2>&1; then
    up=1
    break
  fi
  sleep 0.05
done
[ -n "$up" ] || { echo "demo-kde: KWin did not start" >&2; cat "$state/kwin.log" >&2; exit 1; }
echo "# KWin answers on the bus as org.kde.KWin, on the Wayland socket $socket"

# Runs a line of KWin script in KWin (the windows are `w` in turn, as KWin 5 lists them).
scripts=0
kwin_script() {
  scripts=$((scripts + 1))
  printf '%s\n' "$1" >"$state/script-$scripts.js"
  local id
  id=$(busctl --user call org.kde.KWin /Scripting org.kde.kwin.Scripting loadScript ss \
    "$state/script-$scripts.js" "tovrin-demo-$scripts" | cut -d' ' -f2)
  busctl --user call org.kde.KWin "/$id" org.kde.kwin.Script run >/dev/null
}

# Starts a program with its standard input and output on two pipes; sets started_pid,
# to_fd (write there) and from_fd (read there).
start() {
  local name=$1
  shift
  mkfifo "$state/$name.in" "$state/$name.out"
  "$@" <"$state/$name.in" >"$state/$name.out" &
  started_pid=$!
  exec {to_fd}>"$state/$name.in" {from_fd}<"$state/$name.out"
}

source "$(dirname "$0")/demo-lines.sh"

# One client process per window, so each is an application of its own.
client() {
  local name=$1
  start "$name" env "XDG_RUNTIME_DIR=$run" "WAYLAND_DISPLAY=$socket" "$client"
  eval "${name}_pid=$started_pid ${name}_in=$to_fd ${name}_out=$from_fd"
  read -r -t 10 _ <&"$from_fd" || true  # its "ready" line
}
# Sends a command to one client: desktop NAME COMMAND...
desktop() { client_command "$@"; }
client editor
client notes
desktop editor map editor 900 600 org.tovrin.DemoEditor
desktop notes map notes 700 500 org.tovrin.DemoNotes
echo "# two demo windows, \"editor\" and \"notes\"; notes is active"

start helper env -u DISPLAY -u SWAYSOCK -u I3SOCK "XDG_RUNTIME_DIR=$run" \
  "WAYLAND_DISPLAY=$socket" "$helper"
helper_pid=$started_pid helper_in=$to_fd helper_out=$from_fd
converse_opening
send '{"type":"frontmost","id":4}'
expect '"frontmost"'

echo "# the notes window goes fullscreen, then back"
desktop notes fullscreen notes on
expect '"frontmostFullscreen","value":true'
desktop notes fullscreen notes off
expect '"frontmostFullscreen","value":false'

echo "# KWin activates the editor; then switches to the second desktop and back"
kwin_script "var l = workspace.clientList(); for (var i = 0; i < l.length; ++i)
  if (l[i].pid === $editor_pid) workspace.activeClient = l[i];"
expect '"appActivated"'
kwin_script "workspace.currentDesktop = 2;"
expect '"spaceChanged"'
kwin_script "workspace.currentDesktop = 1;"
expect '"spaceChanged"'

echo "# the notes client quits"
kill "$notes_pid"
wait "$notes_pid" 2>/dev/null || true
notes_pid=""
expect '"appTerminated"'

send '{"type":"inputAccess","id":5}'
expect '"inputAccess"'
send '{"type":"quit"}'
drain 2
wait "$helper_pid" 2>/dev/null || true
helper_pid=""
echo "# the helper has quit (its script unloaded from KWin); stopping KWin"
