#!/usr/bin/env bash
# Installs the Tovrin helper's GNOME Shell extension for the current user, registers a
# helper it answers and enables it.
#
#   bash scripts/install-gnome-extension.sh [path/to/TovrinHelper]
#   bash scripts/install-gnome-extension.sh --remove path/to/TovrinHelper
#
# Default helper: build/release/helper/TovrinHelper. The extension answers only the
# executables registered with it (their real paths, one a line in its helper-path): each
# run adds one, beside those registered before, and the copy in the application bundle
# of the same build (Tovrin.app/Contents/Resources/TovrinHelper, laid out by
# make-bundle.sh) when there is one; --remove takes one path away again. On Wayland the
# Shell loads a newly installed extension at the next login; an extension already
# installed picks up the registered paths at once.
# XDG_DATA_HOME and XDG_CONFIG_HOME are honoured; SHELL_VERSION=<major> installs for that
# Shell version instead of the one installed here (a Shell in another root, or none here).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
uuid="tovrin-helper@tovrin.com"
target="${XDG_DATA_HOME:-$HOME/.local/share}/gnome-shell/extensions/$uuid"
paths="$target/helper-path"

if [ "${1:-}" = --remove ]; then
  if [ -z "${2:-}" ]; then
    echo "usage: install-gnome-extension.sh --remove path/to/TovrinHelper" >&2
    exit 2
  fi
  # The path as it was registered: the real path while the file is there.
  removed="$(realpath -m "$2")"
  if [ -f "$paths" ]; then
    grep -vxF -e "$removed" -e "$2" "$paths" >"$paths.new" || true
    mv "$paths.new" "$paths"
  fi
  echo "install-gnome-extension: it no longer answers $removed"
  exit 0
fi

helper="${1:-$here/build/release/helper/TovrinHelper}"
if [ ! -x "$helper" ]; then
  echo "install-gnome-extension: no helper at $helper (build it first, or name it)" >&2
  exit 1
fi
helper="$(realpath "$helper")"
register=("$helper")
# A build's bundle holds its own copy of the helper (build/<dir>/helper/TovrinHelper and
# build/<dir>/Tovrin.app), started by its own path.
bundled="$(dirname "$(dirname "$helper")")/Tovrin.app/Contents/Resources/TovrinHelper"
if [ -x "$bundled" ] && [ "$(realpath "$bundled")" != "$helper" ]; then
  register+=("$(realpath "$bundled")")
fi

major="${SHELL_VERSION:-}"
if [ -z "$major" ]; then
  if ! command -v gnome-shell >/dev/null; then
    echo "install-gnome-extension: gnome-shell is not installed (set SHELL_VERSION to install anyway)" >&2
    exit 1
  fi
  major="$(gnome-shell --version | sed -n 's/^GNOME Shell \([0-9]*\).*/\1/p')"
fi

source_dir="$here/gnome-extension"
mkdir -p "$target"
cp "$source_dir/metadata.json" "$source_dir/interface.xml" "$source_dir/session-interface.xml" "$target/"
if [ "$major" -ge 45 ]; then
  # ES modules: the shared body exports its class.
  cp "$source_dir/entry-45.js" "$target/extension.js"
  { cat "$source_dir/service.js"; echo; echo "export {TovrinService};"; } >"$target/service.js"
else
  cp "$source_dir/entry-43.js" "$target/extension.js"
  cp "$source_dir/service.js" "$target/service.js"
fi
touch "$paths"
for path in "${register[@]}"; do
  grep -qxF "$path" "$paths" || printf '%s\n' "$path" >>"$paths"
done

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
for path in "${register[@]}"; do echo "install-gnome-extension: it answers $path"; done
if [ "${XDG_SESSION_TYPE:-}" = "wayland" ]; then
  echo "install-gnome-extension: log out and in again: on Wayland the Shell loads a new extension at the next login"
fi
