#!/usr/bin/env bash
# Installs the Tovrin helper's GNOME Shell extension for the current user, registers the
# helper it answers and enables it.
#
#   bash scripts/install-gnome-extension.sh [path/to/TovrinHelper]
#
# Default helper: build/release/helper/TovrinHelper. The extension answers only that
# executable (its real path). On Wayland the Shell loads a newly installed extension at
# the next login; an extension already installed picks up a new helper path at once.
# XDG_DATA_HOME and XDG_CONFIG_HOME are honoured; SHELL_VERSION=<major> overrides the
# Shell version when none is installed here.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
uuid="tovrin-helper@tovrin.com"
helper="${1:-$here/build/release/helper/TovrinHelper}"
if [ ! -x "$helper" ]; then
  echo "install-gnome-extension: no helper at $helper (build it first, or name it)" >&2
  exit 1
fi
helper="$(realpath "$helper")"

major="${SHELL_VERSION:-}"
if [ -z "$major" ]; then
  if ! command -v gnome-shell >/dev/null; then
    echo "install-gnome-extension: gnome-shell is not installed (set SHELL_VERSION to install anyway)" >&2
    exit 1
  fi
  major="$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')"
fi

source_dir="$here/gnome-extension"
target="${XDG_DATA_HOME:-$HOME/.local/share}/gnome-shell/extensions/$uuid"
mkdir -p "$target"
cp "$source_dir/metadata.json" "$source_dir/interface.xml" "$target/"
if [ "$major" -ge 45 ]; then
  # ES modules: the shared body exports its class.
  cp "$source_dir/entry-45.js" "$target/extension.js"
  { cat "$source_dir/service.js"; echo; echo "export {TovrinService};"; } >"$target/service.js"
else
  cp "$source_dir/entry-43.js" "$target/extension.js"
  cp "$source_dir/service.js" "$target/service.js"
fi
printf '%s\n' "$helper" >"$target/helper-path"

# Enabled through the setting the Shell reads at start; gnome-extensions tells a running
# Shell as well, where it can.
current="$(gsettings get org.gnome.shell enabled-extensions 2>/dev/null || echo '@as []')"
if ! grep -q "'$uuid'" <<<"$current"; then
  case "$current" in
    "@as []" | "[]") updated="['$uuid']" ;;
    *) updated="${current%]}, '$uuid']" ;;
  esac
  gsettings set org.gnome.shell enabled-extensions "$updated"
fi
gsettings set org.gnome.shell disable-user-extensions false 2>/dev/null || true
if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v gnome-extensions >/dev/null; then
  gnome-extensions enable "$uuid" >/dev/null 2>&1 || true
fi

echo "install-gnome-extension: installed $uuid for GNOME Shell $major in $target"
echo "install-gnome-extension: it answers $helper"
if [ "${XDG_SESSION_TYPE:-}" = "wayland" ]; then
  echo "install-gnome-extension: log out and in again: on Wayland the Shell loads a new extension at the next login"
fi
