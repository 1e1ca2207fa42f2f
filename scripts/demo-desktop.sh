#!/usr/bin/env bash
# Shows the helper at work on a private desktop of its own: Xvfb with two monitors,
# openbox, a session bus and two demo windows. Runs the helper against it, prints a short
# scripted conversation ("> " what the host sends, "< " what the helper answers, "# " what
# happens on the desktop), and stops everything it started on exit, however it exits.
# Usage: demo-desktop.sh BUILD_DIR (a tree with TovrinHelper, tovrin_test_client and
# synthesize_input built).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: demo-desktop.sh BUILD_DIR}" && pwd)
helper=$build/helper/TovrinHelper
client=$build/tests/desktop/tovrin_test_client
synthesize=$build/tests/x11input/synthesize_input
for program in "$helper" "$client" "$synthesize"; do
  [ -x "$program" ] || { echo "demo-desktop: $program is not built" >&2; exit 1; }
done

state=$(mktemp -d "${TMPDIR:-/tmp}/tovrin-demo.XXXXXX")
helper_pid=""
client_pid=""
cleanup() {
  # Nothing cuts the stopping short: a Ctrl-C or TERM now waits for it to finish.
  trap '' INT TERM HUP
  trap - EXIT
  for pid in $helper_pid $client_pid; do kill "$pid" 2>/dev/null || true; done
  for pid in $helper_pid $client_pid; do wait "$pid" 2>/dev/null || true; done
  bash "$here/../tests/desktop/stop-desktop.sh" "$state" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Starts PROGRAM with its standard input and output on two pipes; sets started_pid,
# to_fd (write there) and from_fd (read there).
start() {
  local name=$1 program=$2
  mkfifo "$state/$name.in" "$state/$name.out"
  "$program" <"$state/$name.in" >"$state/$name.out" &
  started_pid=$!
  exec {to_fd}>"$state/$name.in" {from_fd}<"$state/$name.out"
}

echo "# starting a private desktop (Xvfb, openbox, two monitors, a session bus)"
bash "$here/../tests/desktop/start-desktop.sh" "$state" >/dev/null
set -a
# shellcheck disable=SC1091
. "$state/desktop.env"
set +a
echo "# desktop on DISPLAY=$DISPLAY"

# The demo windows: one on each monitor.
start client "$client"
client_pid=$started_pid client_in=$to_fd client_out=$from_fd
desktop() {
  local answer=""
  echo "$*" >&"$client_in"
  read -r -t 10 answer <&"$client_out" || true
  [[ $answer == ok* ]] || echo "# (the desktop said \"${answer:-nothing}\" to \"$*\")"
}
read -r -t 10 _ <&"$client_out" || true  # its "ready" line
desktop map editor 200 150 900 600 class=DemoEditor
desktop map notes 2200 200 700 500 class=DemoNotes
echo "# two demo windows: \"editor\" on the left monitor, \"notes\" on the right"

start helper "$helper"
helper_pid=$started_pid helper_in=$to_fd helper_out=$from_fd
source "$(dirname "$0")/demo-lines.sh"
converse_opening

echo "# the editor goes fullscreen, then back"
desktop activate editor
desktop fullscreen editor on
expect '"frontmostFullscreen","value":true'
desktop fullscreen editor off
expect '"frontmostFullscreen","value":false'

echo "# switching to the second desktop and back"
desktop desktop 1
expect '"spaceChanged"'
desktop desktop 0
expect '"spaceChanged"'

send '{"type":"setInputCounting","on":true}'
send '{"type":"ping","id":4}'
expect '"pong"'
echo "# typing 5 keys, 2 left clicks, 1 right click and 3 scrolls on \"notes\" (XTEST)"
"$synthesize" move:2550:450 keys:5 button:1:2 button:3:1 button:4:3
drain 0.5
echo "# an Option-Command click (Alt and Super held): the line carries the pointer"
"$synthesize" hold:alt hold:super pause:100 button:1:1 pause:100 release:super release:alt
drain 0.5
send '{"type":"setInputCounting","on":false}'

send '{"type":"inputAccess","id":5}'
expect '"inputAccess"'
send '{"type":"diag","id":6}'
expect '"diag"'
send '{"type":"quit"}'
drain 2
wait "$helper_pid" 2>/dev/null || true
helper_pid=""
echo "# the helper has quit; stopping the desktop"
