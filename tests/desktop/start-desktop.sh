#!/usr/bin/env bash
# Starts a private test desktop: Xvfb with two RandR monitors side by side, a D-Bus
# session bus and a window manager (openbox unless WM names another, see start-wm.sh).
# Writes DISPLAY and DBUS_SESSION_BUS_ADDRESS to STATE_DIR/desktop.env and the process ids
# that stop-desktop.sh needs beside it. Usage: start-desktop.sh STATE_DIR [WM]
set -euo pipefail
state=${1:?usage: start-desktop.sh STATE_DIR [WM]}
wm=${2:-openbox}
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$state"
bash "$here/stop-desktop.sh" "$state" >/dev/null 2>&1 || true

half=1920 height=1080
pids="$state/desktop.pids"
: >"$pids"
fail() {
  echo "start-desktop: $*" >&2
  bash "$here/stop-desktop.sh" "$state" >/dev/null 2>&1 || true
  exit 1
}
trap 'fail "failed at line $LINENO"' ERR

# -displayfd picks a free display number, so parallel runs never collide. Nothing
# started here keeps the caller's output open (ctest waits for it to close).
fifo="$state/displayfd"
rm -f "$fifo"
mkfifo "$fifo"
setsid Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "$((2 * half))x${height}x24" \
  3>"$fifo" </dev/null >"$state/xvfb.log" 2>&1 &
echo "$!" >>"$pids"
number=""
read -r -t 20 number <"$fifo" || true
rm -f "$fifo"
[ -n "$number" ] || fail "Xvfb did not start"
export DISPLAY=":$number"

# Two monitors. Setting monitors alone raises no RandR event; the primary change does.
xrandr --setmonitor left "${half}/508x${height}/286+0+0" screen >/dev/null
xrandr --setmonitor right "${half}/508x${height}/286+${half}+0" none >/dev/null
xrandr --output screen --primary >/dev/null

bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 </dev/null 2>/dev/null |
  tr '\n' ' ') || fail "dbus-daemon did not start"
read -r address buspid <<<"$bus"
[ -n "${buspid:-}" ] || fail "dbus-daemon did not start"
echo "$buspid" >>"$pids"

export DBUS_SESSION_BUS_ADDRESS="$address"

bash "$here/start-wm.sh" "$state" "$wm" || fail "$wm did not start"

{
  echo "DISPLAY=$DISPLAY"
  echo "DBUS_SESSION_BUS_ADDRESS=$address"
} >"$state/desktop.env"
echo "test desktop on $DISPLAY with $wm"
