#!/usr/bin/env bash
# Lays out the application bundle the helper and the Dock tile plug-in expect:
#
#   Tovrin.app/Contents/Resources/TovrinHelper
#   Tovrin.app/Contents/Resources/app-icons/<colour>.png
#   Tovrin.app/Contents/PlugIns/TovrinDockTile.docktile/TovrinDockTile.so  (with --plugin)
#
# usage: make-bundle.sh --helper=PATH [--plugin=PATH] --icon-maker=PATH [--side=N] DEST/Tovrin.app
#
# The helper is hard-linked when it can be (same file system), else copied: it has to
# be a real file inside the bundle, since it finds the bundle from its own path.
set -euo pipefail

helper= plugin= maker= side=256 app=
for argument in "$@"; do
  case "$argument" in
    --helper=*) helper=${argument#*=} ;;
    --plugin=*) plugin=${argument#*=} ;;
    --icon-maker=*) maker=${argument#*=} ;;
    --side=*) side=${argument#*=} ;;
    -*) echo "make-bundle.sh: unknown option $argument" >&2; exit 2 ;;
    *) app=$argument ;;
  esac
done
if [ -z "$helper" ] || [ -z "$maker" ] || [ -z "$app" ]; then
  echo "usage: make-bundle.sh --helper=PATH [--plugin=PATH] --icon-maker=PATH [--side=N] DEST/Tovrin.app" >&2
  exit 2
fi
case "$app" in
  *.app) ;;
  *) echo "make-bundle.sh: the bundle's name must end in .app" >&2; exit 2 ;;
esac

# The colour ids and their pictures' colours.
colours=(
  blue:0A84FF green:30D158 orange:FF9F0A pink:FF375F
  purple:BF5AF2 red:FF453A yellow:FFD60A graphite:8E8E93
)

resources="$app/Contents/Resources"
plugins="$app/Contents/PlugIns/TovrinDockTile.docktile"
mkdir -p "$resources/app-icons"

place() {  # place SOURCE DESTINATION: hard link, else copy; replaces what is there
  rm -f "$2"
  ln "$1" "$2" 2>/dev/null || cp "$1" "$2"
}
place "$helper" "$resources/TovrinHelper"
if [ -n "$plugin" ]; then
  mkdir -p "$plugins"
  place "$plugin" "$plugins/TovrinDockTile.so"
fi

for entry in "${colours[@]}"; do
  "$maker" "$resources/app-icons/${entry%%:*}.png" "${entry#*:}" "$side"
done
