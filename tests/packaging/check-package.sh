#!/usr/bin/env bash
# Builds the Debian package from a built tree, checks its file list, unpacks it into a
# scratch root and runs what it installed from there: the helper through its link, an
# icon change inside the unpacked bundle, the GNOME extension's install script.
# Usage: check-package.sh BUILD_DIR [without-docktile]   (a build without the plug-in)
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) ||
  { cat "$scratch/cpack.log"; exit 1; }
deb=$(ls "$scratch"/out/tovrin_*_*.deb)

# The files, with the kind of each (d, l, - as ls shows them).
dpkg-deb --contents "$deb" | awk '{ print substr($1, 1, 1), $6 }' | sort >"$scratch/files"
expected="$scratch/expected"
{
  app=./usr/lib/tovrin/Tovrin.app/Contents
  echo "l ./usr/bin/TovrinHelper"
  [ "${2:-}" = without-docktile ] || echo "- ./usr/bin/tovrin-dock-host"
  echo "- $app/Resources/TovrinHelper"
  for colour in blue graphite green orange pink purple red yellow; do
    echo "- $app/Resources/app-icons/$colour.png"
  done
  [ "${2:-}" = without-docktile ] || echo "- $app/PlugIns/TovrinDockTile.docktile/TovrinDockTile.so"
  for file in entry-43.js entry-45.js interface.xml metadata.json service.js session-interface.xml; do
    echo "- ./usr/share/tovrin/gnome-extension/$file"
  done
  echo "- ./usr/share/tovrin/scripts/install-gnome-extension.sh"
  echo "- ./usr/share/tovrin/kwin/tovrin_kwin_script.js"
  echo "- ./usr/share/tovrin/kwin/tovrin_kwin_pointer_script.js"
  echo "- ./usr/share/man/man1/TovrinHelper.1"
  echo "- ./usr/share/doc/tovrin/README.md"
  for doc in architecture building bundle gnome host-guide kwin protocol sway x11; do
    echo "- ./usr/share/doc/tovrin/docs/$doc.md"
  done
  echo "- ./usr/share/doc/tovrin/docs/protocol.schema.json"
  echo "- ./usr/share/doc/tovrin/examples/host.py"
} | sort >"$expected"
# Every file expected and no other (directories aside).
grep -v '^d ' "$scratch/files" >"$scratch/plain" || true
if ! diff -u "$expected" "$scratch/plain"; then
  echo "check-package: the package's files differ from the expected list" >&2
  exit 1
fi
dpkg-deb --field "$deb" Depends | grep -q 'libxcb1' ||
  { echo "check-package: no shared-library dependencies" >&2; exit 1; }

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
[ "$("$root/usr/bin/TovrinHelper" --version)" = "tovrin-helper protocol 8" ]

# The helper started through its link finds its bundle, and changes the bundle's icon.
app="$root/usr/lib/tovrin/Tovrin.app"
export XDG_CONFIG_HOME="$scratch/config"
reply=$(printf '%s\n' \
  '{"type":"setAppIcon","id":1,"colour":"red","icon":"'"$app"'/Contents/Resources/app-icons/red.png"}' \
  '{"type":"quit"}' | env -u DISPLAY -u WAYLAND_DISPLAY "$root/usr/bin/TovrinHelper" | grep '"appIcon"')
[ "$reply" = '{"type":"appIcon","id":1,"ok":true,"app":"'"$app"'","error":null}' ] ||
  { echo "check-package: $reply" >&2; exit 1; }
grep -q "^Icon=$app/Contents/Resources/app-icons/red.png$" "$app/.directory"

# The extension's script, from where the package puts it, for a user of GNOME 43.
export XDG_DATA_HOME="$scratch/data" SHELL_VERSION=43 GSETTINGS_BACKEND=memory
env -u DBUS_SESSION_BUS_ADDRESS bash "$root/usr/share/tovrin/scripts/install-gnome-extension.sh" \
  "$root/usr/bin/TovrinHelper" >/dev/null
extension="$XDG_DATA_HOME/gnome-shell/extensions/tovrin-helper@tovrin.com"
[ -f "$extension/extension.js" ] && [ -f "$extension/service.js" ]
[ "$(cat "$extension/helper-path")" = "$app/Contents/Resources/TovrinHelper" ]
echo "check-package: $(basename "$deb") holds the expected files and runs unpacked"
