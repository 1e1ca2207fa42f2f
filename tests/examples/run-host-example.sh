#!/usr/bin/env bash
# Runs examples/host.py on the test desktop against a copy of the build's bundle (the
# example changes the bundle's icon) and checks what it printed.
# Usage: run-host-example.sh SOURCE_DIR BUNDLE DESKTOP_ENV
set -euo pipefail
source_dir=$1 bundle=$2 desktop_env=$3
set -a
# shellcheck disable=SC1090
. "$desktop_env"
set +a
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -a "$bundle" "$scratch/Tovrin.app"
export XDG_CONFIG_HOME="$scratch/config"
# The plug-in's colour lands where the Dock tile reads it.
python3 "$source_dir/examples/host.py" --bundle="$scratch/Tovrin.app" --seconds=0.5 \
  --colour=orange >"$scratch/out" 2>&1 || { cat "$scratch/out"; exit 1; }
cat "$scratch/out"
grep -q '^hello: protocol 8, pid ' "$scratch/out"
# Other tests on the shared desktop may add monitors meanwhile.
grep -q '^displays: 1920x1080 (main), 1920x1080' "$scratch/out"
grep -q '^snapshot: [0-9]* windows' "$scratch/out"
grep -q '^icon: orange$' "$scratch/out"
grep -q '^the helper ended with status 0$' "$scratch/out"
grep -qx 'colour=orange' "$XDG_CONFIG_HOME/com.tovrin.desktop.docktile.conf"
