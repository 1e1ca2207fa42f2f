#!/usr/bin/env bash
# Starts a private test desktop: Xvfb with two RandR monitors side by side, openbox and a
# D-Bus session bus. Writes DISPLAY, DBUS_SESSION_BUS_ADDRESS and the process ids that
# stop-desktop.sh needs to STATE_DIR/desktop.env. Usage: start-desktop.sh STATE_DIR
set -euo pipefail
state=${1:?usage: start-desktop.sh STATE_DIR}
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

setsid openbox --sm-disable </dev/null >"$state/openbox.log" 2>&1 &
echo "$!" >>"$pids"
ready=""
for _ in $(seq 1 200); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    ready=yes
    break
  fi
  sleep 0.05
done
[ -n "$ready" ] || fail "openbox did not start"
# The check window comes early in its start, and a window mapped while it is still
# starting may never be managed; a probe window it has managed proves it ready.
managed=""
for _ in 1 2 3 4 5; do
  xmessage -name tovrin-desktop-probe probe </dev/null >/dev/null 2>&1 &
  probe=$!
  for _ in $(seq 1 40); do
    if xprop -name tovrin-desktop-probe WM_STATE 2>/dev/null | grep -q 'window state'; then
      managed=yes
      break
    fi
    sleep 0.05
  done
  kill "$probe" 2>/dev/null || true
  wait "$probe" 2>/dev/null || true
  [ -z "$managed" ] || break
done
[ -n "$managed" ] || fail "openbox manages no window"

bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 </dev/null 2>/dev/null |
  tr '\n' ' ') || fail "dbus-daemon did not start"
read -r address buspid <<<"$bus"
[ -n "${buspid:-}" ] || fail "dbus-daemon did not start"
echo "$buspid" >>"$pids"

{
  echo "DISPLAY=$DISPLAY"
  echo "DBUS_SESSION_BUS_ADDRESS=$address"
} >"$state/desktop.env"
echo "test desktop on $DISPLAY"
