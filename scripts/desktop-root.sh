#!/usr/bin/env bash
# Builds, once per machine, a Debian 13 (trixie) root holding the newer desktops (KWin 6,
# GNOME Shell 48, sway 1.10) for the tests to run inside with chroot, and prints its path.
# The root is cached under TOVRIN_DESKTOP_ROOT_CACHE (default /var/cache/tovrin-desktop-root),
# keyed by the suite and the package list: a changed list builds a new root beside the old
# one. A build goes into a temporary folder that is renamed into place only when complete,
# so a failed or interrupted build leaves no half root behind. `current` in the cache is a
# link to the newest complete root.
#   TOVRIN_DESKTOP_ROOT_MIRROR   the Debian mirror (default http://deb.debian.org/debian)
# Exit status 0 with the path on stdout, else non-zero with the reason on stderr.
set -euo pipefail

suite=trixie
mirror=${TOVRIN_DESKTOP_ROOT_MIRROR:-http://deb.debian.org/debian}
cache=${TOVRIN_DESKTOP_ROOT_CACHE:-/var/cache/tovrin-desktop-root}
packages=(
  # the compositors, each with XWayland
  kwin-wayland sway gnome-shell xwayland
  # the session bus, and GTK test windows run by gjs
  dbus dbus-daemon gjs gir1.2-gtk-3.0 libglib2.0-bin
)

if [ "$(id -u)" -ne 0 ]; then
  echo "desktop-root: building the root and running it with chroot needs root" >&2
  exit 1
fi
if ! command -v mmdebstrap >/dev/null; then
  echo "desktop-root: mmdebstrap is missing (scripts/install-deps.sh installs it)" >&2
  exit 1
fi

key=$(printf '%s\n' "$suite" "${packages[@]}" | LC_ALL=C sort | sha256sum | cut -c1-16)
root="$cache/$suite-$key"
mkdir -p "$cache"

# One build at a time per cache; a second caller waits and then finds the root built.
exec 9>"$cache/.lock"
flock 9

# What a build killed on its way left behind; no other build runs while we hold the lock.
for stale in "$cache"/.build-*; do
  if [ -d "$stale" ]; then rm -rf --one-file-system "$stale"; fi
done

if [ ! -f "$root/.tovrin-root-complete" ]; then
  building=$(mktemp -d "$cache/.build-XXXXXX")
  trap 'rm -rf --one-file-system "$building"' EXIT
  trap 'exit 1' INT TERM
  include=$(
    IFS=,
    echo "${packages[*]}"
  )
  echo "desktop-root: building a $suite root in $root" >&2
  started=$(date +%s)
  if ! mmdebstrap --quiet --variant=apt --mode=root --include="$include" \
    --aptopt='APT::Install-Recommends "false"' \
    --dpkgopt='path-exclude=/usr/share/doc/*' --dpkgopt='path-exclude=/usr/share/man/*' \
    --dpkgopt='path-exclude=/usr/share/locale/*' \
    "$suite" "$building/root" "$mirror" >&2; then
    echo "desktop-root: mmdebstrap failed (is $mirror reachable?)" >&2
    exit 1
  fi
  touch "$building/root/.tovrin-root-complete"
  rm -rf --one-file-system "$root"
  mv -T "$building/root" "$root"
  echo "desktop-root: built in $(($(date +%s) - started)) s, $(du -sh "$root" | cut -f1)" >&2
fi

# Roots of earlier package lists go; `current` names this one.
for old in "$cache/$suite"-*; do
  if [ "$old" != "$root" ] && [ -d "$old" ]; then rm -rf --one-file-system "$old"; fi
done
ln -sfn "$(basename "$root")" "$cache/.current-new"
mv -T "$cache/.current-new" "$cache/current"
echo "$root"
