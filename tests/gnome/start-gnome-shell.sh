#!/usr/bin/env bash
# Starts a private headless GNOME Shell on Wayland with two virtual monitors, its own
# session and system buses and the Tovrin extension installed for `helper`, and writes
# the environment its clients need to <state>/shell.env. stop-gnome-shell.sh <state>
# stops everything started here.
#
# TOVRIN_GNOME_ROOT names a Debian root (scripts/desktop-root.sh) whose newer Shell runs
# instead, inside it with chroot in a mount namespace of its own, sharing this machine's
# /tmp (the state folder: runtime folder, buses, sockets, the extension), /proc, /dev and
# /sys; the buses, PipeWire, the helper and the test windows run here. The extension is
# installed for the root's Shell.
#
#   start-gnome-shell.sh <state directory> <helper executable> [repository]
#   start-gnome-shell.sh --restart <state directory>   (stops the Shell, starts a new one)
set -euo pipefail

restart=0
if [ "$1" = --restart ]; then
  restart=1
  shift
fi
state="$1"
helper="${2:-}"
repo="${3:-$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)}"
root="${TOVRIN_GNOME_ROOT:-}"
shell_version=""  # the major version of the root's Shell
if [ -n "$root" ]; then
  shell_version="$(chroot "$root" gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')"
fi

if [ "$restart" = 0 ]; then
  rm -rf "$state"
  mkdir -p "$state/runtime" "$state/config" "$state/data/applications" "$state/cache"
  chmod 700 "$state/runtime"
fi
state="$(cd "$state" && pwd)"

export XDG_RUNTIME_DIR="$state/runtime"
export XDG_CONFIG_HOME="$state/config"
export XDG_DATA_HOME="$state/data"
export XDG_CACHE_HOME="$state/cache"
export GSETTINGS_BACKEND=keyfile
export XDG_CURRENT_DESKTOP=GNOME
export XDG_SESSION_TYPE=wayland
unset DISPLAY WAYLAND_DISPLAY

if [ "$restart" = 1 ]; then
  pid="$(cat "$state/shell.pid")"
  kill -TERM -- "-$pid" 2>/dev/null || true
  for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  kill -KILL -- "-$pid" 2>/dev/null || true
  rm -f "$XDG_RUNTIME_DIR"/wayland-0*
  export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/system_bus"
  export DBUS_SESSION_BUS_ADDRESS="unix:path=$state/session_bus"
else
# The Shell will not start without a system bus; this one is the test's own.
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --fork --nosyslog \
  --address="unix:path=$state/system_bus" --print-pid=3 3>"$state/system-bus.pid" >/dev/null
dbus-daemon --session --fork --nosyslog --address="unix:path=$state/session_bus" \
  --print-pid=3 3>"$state/session-bus.pid" >/dev/null
export DBUS_SYSTEM_BUS_ADDRESS="unix:path=$state/system_bus"
export DBUS_SESSION_BUS_ADDRESS="unix:path=$state/session_bus"

# Installed before the Shell starts, so it is enabled at start-up like after a login.
SHELL_VERSION="$shell_version" bash "$repo/scripts/install-gnome-extension.sh" "$helper" \
  >"$state/install.log"
# No welcome tour, no animations to wait for.
gsettings set org.gnome.shell welcome-dialog-last-shown-version '999' 2>/dev/null || true
gsettings set org.gnome.desktop.interface enable-animations false
# Two workspaces from the start, empty or not.
gsettings set org.gnome.mutter dynamic-workspaces false
gsettings set org.gnome.desktop.wm.preferences num-workspaces 2
# The test windows' application.
cat >"$XDG_DATA_HOME/applications/com.tovrin.TestWindow.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Tovrin Test Window
Exec=gjs $repo/tests/gnome/test-window.js
ENTRY
fi

if [ "$restart" = 0 ]; then
  # Screen casts stream through PipeWire: the user's own daemon, in the test's runtime
  # folder, with its session manager.
  setsid pipewire >"$state/pipewire.log" 2>&1 </dev/null &
  echo $! >"$state/pipewire.pid"
  for _ in $(seq 1 100); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
  setsid wireplumber >"$state/wireplumber.log" 2>&1 </dev/null &
  echo $! >"$state/wireplumber.pid"
fi

# Unsafe mode: the Shell runs the tests' JavaScript (org.gnome.Shell.Eval), which is how
# they see where a Wayland window is; the extension checks its callers all the same.
shell=(gnome-shell --headless --wayland --no-x11 --unsafe-mode
  --virtual-monitor 1920x1080 --virtual-monitor 1280x1024)
if [ -n "$root" ]; then
  # The mounts are made in the Shell's namespace alone and go with it.
  shell=(unshare --mount --propagation private -- bash -c \
    'root="$1"; shift; for f in /tmp /proc /dev /sys; do mount --rbind "$f" "$root$f" || exit 1; done
     exec chroot "$root" "$@"' bash "$root" "${shell[@]}")
fi
setsid "${shell[@]}" >"$state/shell.log" 2>&1 </dev/null &
echo $! >"$state/shell.pid"

for _ in $(seq 1 300); do
  if [ -S "$XDG_RUNTIME_DIR/wayland-0" ] &&
     gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
       --method org.freedesktop.DBus.NameHasOwner com.tovrin.desktop.Shell 2>/dev/null |
     grep -q true; then
    break
  fi
  if ! kill -0 "$(cat "$state/shell.pid")" 2>/dev/null; then
    echo "start-gnome-shell: gnome-shell exited; see $state/shell.log" >&2
    tail -20 "$state/shell.log" >&2
    exit 1
  fi
  sleep 0.1
done

# A new session starts in the overview, where no window has the focus.
gjs "$repo/tests/gnome/leave-overview.js" >>"$state/shell.log" 2>&1 || echo "start-gnome-shell: the overview stayed" >&2

cat >"$state/shell.env" <<ENV
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
XDG_CONFIG_HOME=$XDG_CONFIG_HOME
XDG_DATA_HOME=$XDG_DATA_HOME
XDG_CACHE_HOME=$XDG_CACHE_HOME
GSETTINGS_BACKEND=keyfile
XDG_CURRENT_DESKTOP=GNOME
XDG_SESSION_TYPE=wayland
WAYLAND_DISPLAY=wayland-0
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS
ENV
# The install script, run again by the tests, installs for the Shell that runs.
if [ -n "$root" ]; then echo "SHELL_VERSION=$shell_version" >>"$state/shell.env"; fi
if ! grep -q true < <(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
       --method org.freedesktop.DBus.NameHasOwner com.tovrin.desktop.Shell 2>/dev/null); then
  echo "start-gnome-shell: the extension did not come up; see $state/shell.log" >&2
  tail -20 "$state/shell.log" >&2
  exit 1
fi
