#!/usr/bin/env bash
# Installs what is missing, builds the helper and runs it.
#
# With a desktop (DISPLAY names a server that answers) the helper runs on this terminal
# against it: type commands, one JSON object per line, e.g. {"type":"ping","id":1}.
# Without one (a headless machine, or TOVRIN_DEMO=1) it brings up a private desktop,
# shows the helper at work there in a short scripted conversation, and stops
# everything it started (scripts/demo-desktop.sh).
#
# TOVRIN_DEMO=sway shows the same on a private headless sway (scripts/demo-sway.sh).
# TOVRIN_DEMO=gnome shows the same on a private headless GNOME Shell instead
# (scripts/demo-gnome.sh).
# TOVRIN_DEMO=kde shows the same on a private headless KWin (scripts/demo-kde.sh).
#
# TOVRIN_BUILD_DIR names a tree that is already built; nothing is installed or built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TOVRIN_BUILD_DIR:-}
if [ -z "$build" ]; then
  bash scripts/install-deps.sh
  cmake --preset release >/dev/null
  cmake --build --preset release -j "$(nproc)" \
    --target TovrinHelper tovrin_test_client synthesize_input
  if [ "${TOVRIN_DEMO:-0}" = sway ] || [ "${TOVRIN_DEMO:-0}" = kde ]; then
    cmake --build --preset release -j "$(nproc)" --target tovrin_wayland_test_client
  fi
  build=build/release
fi
if [ "${TOVRIN_DEMO:-0}" = sway ]; then
  exec bash scripts/demo-sway.sh "$build"
fi
if [ "${TOVRIN_DEMO:-0}" = gnome ]; then
  exec bash scripts/demo-gnome.sh "$build"
fi
if [ "${TOVRIN_DEMO:-0}" = kde ]; then
  exec bash scripts/demo-kde.sh "$build"
fi
if [ "${TOVRIN_DEMO:-0}" != 1 ] && [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  echo "run.sh: the helper runs on this desktop and waits for commands, one JSON object per" \
    "line, e.g. {\"type\":\"ping\",\"id\":1}; {\"type\":\"quit\"} or Ctrl-D ends it" >&2
  exec "$build/helper/TovrinHelper" "$@"
fi
exec bash scripts/demo-desktop.sh "$build"
