#!/usr/bin/env bash
# Starts window manager WM on the test desktop in STATE_DIR (its DISPLAY and bus come from
# STATE_DIR/desktop.env or the environment) and waits until it manages windows. Its pid
# goes to STATE_DIR/wm.pid, so a test can kill it and start it again.
# Usage: start-wm.sh STATE_DIR WM   (openbox, metacity, i3, kwin_x11, xfwm4, fluxbox, icewm)
set -euo pipefail
state=${1:?usage: start-wm.sh STATE_DIR WM}
wm=${2:?usage: start-wm.sh STATE_DIR WM}
here=$(cd "$(dirname "$0")" && pwd)
if [ -f "$state/desktop.env" ]; then
  set -a
  # shellcheck disable=SC1091
  . "$state/desktop.env"
  set +a
fi
: "${DISPLAY:?no DISPLAY}"

# Each window manager keeps its settings under a home of its own, never the user's.
home="$state/home"
mkdir -p "$home"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
  XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$state/runtime"
mkdir -p "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# KWin starts with one desktop unless told; four, as the others have.
mkdir -p "$XDG_CONFIG_HOME"
[ -f "$XDG_CONFIG_HOME/kwinrc" ] || printf '[Desktops]\nNumber=4\nRows=1\n' >"$XDG_CONFIG_HOME/kwinrc"
case "$wm" in
  openbox) command=(openbox --sm-disable) ;;
  metacity) command=(metacity --compositor=none --sm-disable) ;;
  i3) command=(i3 -c "$here/wm/i3.config") ;;
  # No compositing: there is no GPU, and the frames are what is tested.
  kwin_x11) command=(env KWIN_COMPOSE=N QT_QPA_PLATFORM=xcb kwin_x11 --replace) ;;
  xfwm4) command=(xfwm4 --compositor=off --sm-client-disable) ;;
  fluxbox) command=(fluxbox) ;;
  icewm) command=(icewm) ;;
  *)
    echo "start-wm: unknown window manager $wm" >&2
    exit 2
    ;;
esac
command -v "${command[0]}" >/dev/null || { echo "start-wm: $wm is not installed" >&2; exit 1; }

# Running, and not a zombie (a manager that gave up stays one until reaped).
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
launch() {
  setsid "${command[@]}" </dev/null >>"$state/$wm.log" 2>&1 &
  echo "$!" >"$state/wm.pid"
}
fail() {
  echo "start-wm: $*" >&2
  exit 1
}
launch
# A manager started right after another was killed can find the server still holding
# the old one's claim on the root, and give up: it is started again.
launches=1

# The check window comes early in a window manager's start, and a window mapped while it
# is still starting may never be managed; a probe window it has managed proves it ready.
managed=""
for _ in $(seq 1 10); do
  if ! alive "$(cat "$state/wm.pid")"; then
    [ "$launches" -lt 3 ] || fail "$wm exited (see $state/$wm.log)"
    launches=$((launches + 1))
    sleep 0.1
    launch
  fi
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
[ -n "$managed" ] || fail "$wm manages no window"
